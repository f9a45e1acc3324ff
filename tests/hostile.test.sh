#!/usr/bin/env bash
# Crafted hostile inputs (tests/hostile/gen.py) through `pelinor-convert --to txt`,
# each bounded to 10 s and 2 GB of address space. Each must end with exit 0 and
# an output file and a silent stderr, or exit 1 with exactly one line on stderr
# and no output file. Nothing a file names may be fetched or opened: network
# references point at a loopback listener that must see no connection, local
# ones at a FIFO, which would block (and so time out) whoever opened it.
# Prints a table of input, size, seconds, peak RSS and outcome.
set -uo pipefail
build=${1:?usage: hostile.test.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
convert=$build/pelinor-convert
[ -x "$convert" ] || { echo "hostile: $convert is not built"; exit 1; }
for tool in /usr/bin/time prlimit timeout python3; do
    command -v "$tool" >/dev/null || { echo "hostile: $tool missing (scripts/install-deps)"; exit 77; }
done

work=$(mktemp -d)
listener=
cleanup() {
    [ -n "$listener" ] && kill "$listener" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/in" "$work/out" "$work/res" "$work/xdg"
chmod 700 "$work/xdg"
mkfifo "$work/secret.fifo"

python3 - "$work/port" "$work/connections" <<'PY' &
import os, socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
while True:
    c, peer = s.accept()
    with open(sys.argv[2], "a") as log:
        log.write("connection from %s:%d\n" % peer)
    c.close()
PY
listener=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "hostile: loopback listener did not start"; exit 1; }
: > "$work/connections"

python3 "$here/hostile/gen.py" "$work/in" --fifo "$work/secret.fifo" --port "$(cat "$work/port")" \
    || { echo "hostile: generator failed"; exit 1; }

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/xdg
export convert work
# A job is INPUT or INPUT:FORMAT (default txt).
run_case() {
    local name=$1 file=${1%%:*} format=txt
    [ "$file" != "$name" ] && format=${name#*:}
    local in=$work/in/$file out=$work/out/$name.$format err=$work/out/$name.err
    local rc secs kb outcome
    /usr/bin/time -f '%e %M' -o "$work/out/$name.time" \
        timeout -k 2 10 prlimit --as=2147483648 -- "$convert" --to "$format" "$in" "$out" \
        </dev/null >"$work/out/$name.stdout" 2>"$err"
    rc=$?
    read -r secs kb < <(grep -E '^[0-9.]+ [0-9]+$' "$work/out/$name.time" | tail -1)
    local lines
    lines=$(wc -l <"$err")
    [ -s "$err" ] && [ "$(tail -c1 "$err" | od -An -c | tr -d ' ')" != '\n' ] && lines=$((lines + 1))
    if [ "$rc" -eq 0 ] && [ -f "$out" ] && [ "$lines" -eq 0 ]; then
        if [ "$format" = txt ]; then outcome="ok: $(wc -l <"$out") lines of text"
        else outcome="ok: $(stat -c %s "$out") bytes of $format"; fi
    elif [ "$rc" -eq 1 ] && [ ! -e "$out" ] && [ "$lines" -eq 1 ]; then
        outcome="error: $(head -c 100 "$err")"
    elif [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
        outcome="FAIL: over 10 s"
    else
        outcome="FAIL: exit $rc, $lines stderr lines, output $( [ -e "$out" ] && echo present || echo absent): $(head -c 200 "$err" | tr '\n' '|')"
    fi
    case $outcome in
        FAIL*) ;;
        *) if [ "${kb:-0}" -ge 2097152 ]; then outcome="FAIL: over 2 GB ($outcome)"; fi ;;
    esac
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$(stat -c %s "$in")" "${secs:-?}" "${kb:-0}" "$outcome" \
        >"$work/res/$name"
}
export -f run_case
parallel=$(( $(nproc) / 2 )); [ "$parallel" -lt 1 ] && parallel=1
# Every input as text; those that name outside resources or carry pictures
# also laid out and printed, where a document model would load images.
{
    ls -S "$work/in"
    for f in includepicture-local includepicture-network ole-objects pictures-absurd; do echo "$f:pdf"; done
} >"$work/jobs"
xargs -P "$parallel" -I{} bash -c 'run_case "$1"' _ {} <"$work/jobs"

printf '%-32s %10s %8s %9s  %s\n' input bytes seconds 'peak MB' outcome
failures=0 passed=0
for f in "$work"/res/*; do
    IFS=$'\t' read -r name size secs kb outcome <"$f"
    printf '%-32s %10s %8s %9.1f  %s\n' "$name" "$size" "$secs" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$outcome"
    case $outcome in FAIL*) failures=$((failures + 1)) ;; *) passed=$((passed + 1)) ;; esac
done
cases=$(wc -l <"$work/jobs")
[ "$((failures + passed))" -eq "$cases" ] || { echo "hostile: only $((failures + passed)) of $cases cases reported"; failures=$((failures + 1)); }

if [ -s "$work/connections" ]; then
    echo "FAIL: the loopback listener was contacted:"; cat "$work/connections"
    failures=$((failures + 1))
else
    echo "loopback listener: no connection"
fi
echo "hostile: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
