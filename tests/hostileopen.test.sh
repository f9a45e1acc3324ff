#!/usr/bin/env bash
# The crafted hostile inputs of tests/hostile/gen.py through the editor's own
# File > Open: the frame's menu, its file dialog, the document window's load
# with its progress box and the editor's layout (tests/hostile/hostile-open.cpp),
# one process per input, each bounded to 30 s and 2 GB of address space. Each
# must end with the document shown and no message box, or with exactly one
# error box with a text (as a name that does not exist must); then the same
# frame must open a small good document.
# Nothing a file names may be fetched or opened: the loopback listener sees no
# connection and the FIFO is never opened (tests/hostile/common.sh).
# Prints a table of input, size, seconds, peak RSS and outcome.
set -uo pipefail
build=$(cd "${1:?usage: hostileopen.test.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
driver=$build/tests/hostile-open
[ -x "$driver" ] || { echo "hostileopen: $driver is not built"; exit 1; }
. "$here/hostile/common.sh"
hostile_setup hostileopen

# The good document lives apart, and each run starts in an empty folder with
# settings of its own, so that no file dialog lists the FIFO's folder or
# remembers another run's.
mkdir -p "$work/good" "$work/start"
printf '{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}} good document\\par}' \
    >"$work/good/good.rtf"
export driver

run_case() {
    local name=$1 in=$work/in/$1 out=$work/out/$1
    local rc secs kb outcome
    (cd "$work/start" && XDG_CONFIG_HOME=$out.config /usr/bin/time -f '%e %M' -o "$out.time" \
        timeout -k 2 "$HOSTILE_SECONDS" prlimit --as="$HOSTILE_ADDRESS_SPACE" -- \
        "$driver" "$in" "$work/good/good.rtf" "good document" </dev/null >"$out.stdout" 2>"$out.err")
    rc=$?
    hostile_measure "$out.time"
    local said
    said=$(head -c 200 "$out.stdout" | head -1)
    case $rc in
        0) outcome="shown: ${said#document: }" ;;
        3) outcome="error box: ${said#error: }" ;;
        124 | 137) outcome="FAIL: over $HOSTILE_SECONDS s" ;;
        1) outcome="$said" ;;
        *) outcome="FAIL: exit $rc: $said $(tail -c 200 "$out.err" | tr '\n' '|')" ;;
    esac
    [ "$rc" -eq 1 ] && [ "${outcome#FAIL}" = "$outcome" ] && outcome="FAIL: exit 1: $outcome"
    [ "$name" = no-such-file ] && [ "$rc" -ne 3 ] && outcome="FAIL: no error box ($outcome)"
    outcome=$(hostile_over_memory "$outcome")
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$(stat -c %s "$in" 2>/dev/null || echo -)" "${secs:-?}" "${kb:-0}" "$outcome" \
        >"$work/res/$name"
}
export -f run_case hostile_measure hostile_over_memory
parallel=$(( $(nproc) / 2 )); [ "$parallel" -lt 1 ] && parallel=1
# The largest first, so that they do not end the run; then a name that does
# not exist, which must end with the error box.
{ ls -S "$work/in"; echo no-such-file; } >"$work/jobs"
xargs -P "$parallel" -I{} bash -c 'run_case "$1"' _ {} <"$work/jobs"

hostile_report hostileopen "$work/jobs"
