#!/usr/bin/env bash
# Crafted hostile inputs (tests/hostile/gen.py) through `pelinor-convert --to txt`,
# each bounded to 30 s and 2 GB of address space. Each must end with exit 0 and
# an output file and a silent stderr, or exit 1 with exactly one line on stderr
# and no output file. What the reader loaded always prints: a PDF job must end
# with exit 0 and a PDF. Nothing a file names may be fetched or opened: network
# references point at a loopback listener that must see no connection, local
# ones at a FIFO that must never be opened (tests/hostile/common.sh).
# Prints a table of input, size, seconds, peak RSS and outcome.
set -uo pipefail
build=${1:?usage: hostile.test.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
convert=$build/pelinor-convert
[ -x "$convert" ] || { echo "hostile: $convert is not built"; exit 1; }
. "$here/hostile/common.sh"
hostile_setup hostile
export convert
# A job is INPUT or INPUT:FORMAT (default txt).
run_case() {
    local name=$1 file=${1%%:*} format=txt
    [ "$file" != "$name" ] && format=${name#*:}
    local in=$work/in/$file out=$work/out/$name.$format err=$work/out/$name.err
    local rc secs kb outcome
    /usr/bin/time -f '%e %M' -o "$work/out/$name.time" \
        timeout -k 2 "$HOSTILE_SECONDS" prlimit --as="$HOSTILE_ADDRESS_SPACE" -- "$convert" --to "$format" "$in" "$out" \
        </dev/null >"$work/out/$name.stdout" 2>"$err"
    rc=$?
    hostile_measure "$work/out/$name.time"
    local lines
    lines=$(wc -l <"$err")
    [ -s "$err" ] && [ "$(tail -c1 "$err" | od -An -c | tr -d ' ')" != '\n' ] && lines=$((lines + 1))
    if [ "$rc" -eq 0 ] && [ -f "$out" ] && [ "$lines" -eq 0 ]; then
        if [ "$format" = txt ]; then outcome="ok: $(wc -l <"$out") lines of text"
        elif [ "$format" = pdf ] && [ "$(head -c 5 "$out")" != %PDF- ]; then outcome="FAIL: the output is not a PDF"
        else outcome="ok: $(stat -c %s "$out") bytes of $format"; fi
    elif [ "$rc" -eq 1 ] && [ ! -e "$out" ] && [ "$lines" -eq 1 ] && [ "$format" != pdf ]; then
        outcome="error: $(head -c 100 "$err")"
    elif [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
        outcome="FAIL: over $HOSTILE_SECONDS s"
    else
        outcome="FAIL: exit $rc, $lines stderr lines, output $( [ -e "$out" ] && echo present || echo absent): $(head -c 200 "$err" | tr '\n' '|')"
    fi
    outcome=$(hostile_over_memory "$outcome")
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$(stat -c %s "$in")" "${secs:-?}" "${kb:-0}" "$outcome" \
        >"$work/res/$name"
}
export -f run_case hostile_measure hostile_over_memory
parallel=$(( $(nproc) / 2 )); [ "$parallel" -lt 1 ] && parallel=1
# Every input as text; those that name outside resources or carry pictures
# also laid out and printed, where a document model would load images.
{
    ls -S "$work/in"
    for f in includepicture-local includepicture-network ole-objects pictures-absurd \
             metafile-extent-100k metafile-record-loop metafile-truncated metafile-objects-huge; do echo "$f:pdf"; done
} >"$work/jobs"
xargs -P "$parallel" -I{} bash -c 'run_case "$1"' _ {} <"$work/jobs"

hostile_report hostile "$work/jobs"
