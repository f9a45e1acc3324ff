#!/usr/bin/env bash
# pelinor-convert when memory runs short and when it is killed while writing.
# 1. Large RTF and plain-text inputs are converted under address-space limits
#    from too small to enough: each run ends with exit 0 and a complete output,
#    or exit 1 with one line on standard error and no output; never a signal.
# 2. A conversion writing a large RTF over an existing output file is killed
#    with SIGKILL at points spread over the part of its run where it writes,
#    20 times: the output is afterwards the old file or the complete new one.
# Prints a table of each.
set -uo pipefail
build=${1:?usage: savefaults.test.sh BUILD_DIR}
convert=$build/pelinor-convert
[ -x "$convert" ] || { echo "savefaults: $convert is not built"; exit 1; }
for tool in prlimit python3 timeout; do
    command -v "$tool" >/dev/null || { echo "savefaults: $tool missing (scripts/install-deps)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/xdg" && chmod 700 "$work/xdg"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/xdg
failures=0

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def rtf(lines):
    body = "\n".join(r"{\b Слово %d} \i курсив\i0  and some more words of text\par" % i for i in range(lines))
    return b"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 " + body.encode("cp1251") + b"}"
open(work + "/large.rtf", "wb").write(rtf(100000))
open(work + "/large.txt", "w", encoding="utf-8").write(
    "\n".join("Строка %d простого текста, a line of plain text" % i for i in range(400000)))
open(work + "/writing.rtf", "wb").write(rtf(40000))
open(work + "/old.rtf", "wb").write(rtf(3))
PY

echo "== memory limits"
printf '%-10s %8s  %-4s %s\n' input limit exit outcome
for input in large.rtf large.txt; do
    for mb in $(seq 110 10 300) 800; do
        out=$work/out.rtf err=$work/err
        rm -f "$out"
        timeout -k 2 60 prlimit --as=$((mb * 1024 * 1024)) -- "$convert" --to rtf "$work/$input" "$out" 2>"$err"
        rc=$?
        lines=$(wc -l <"$err")
        if [ "$rc" -eq 0 ] && [ -s "$out" ] && [ "$lines" -eq 0 ]; then
            outcome="converted, $(stat -c %s "$out") bytes"
        elif [ "$rc" -eq 1 ] && [ ! -e "$out" ] && [ "$lines" -eq 1 ]; then
            outcome=$(cat "$err")
        else
            outcome="FAULT: exit $rc, $lines lines on stderr, output $( [ -e "$out" ] && echo left || echo absent): $(head -c 200 "$err")"
            failures=$((failures + 1))
        fi
        # The sweep crosses the border: the smallest limit fails, the largest converts.
        if [ "${outcome#FAULT}" = "$outcome" ] && { { [ "$mb" -eq 110 ] && [ "$rc" -ne 1 ]; } || { [ "$mb" -eq 800 ] && [ "$rc" -ne 0 ]; }; }; then
            outcome="FAULT: unexpected at this limit: $outcome"
            failures=$((failures + 1))
        fi
        printf '%-10s %5d MB  %-4s %s\n' "$input" "$mb" "$rc" "$outcome"
    done
done

echo "== killed while writing"
"$convert" --to rtf "$work/writing.rtf" "$work/fresh.rtf" || { echo "savefaults: reference conversion failed"; exit 1; }
start=$(date +%s%N)
"$convert" --to rtf "$work/writing.rtf" "$work/timing.rtf"
total_ms=$(( ($(date +%s%N) - start) / 1000000 ))
old=0 new=0 leftovers=0
for round in $(seq 0 19); do
    cp "$work/old.rtf" "$work/target.rtf"
    # From 60 % of a whole run (still reading) to 110 % (finished).
    delay_ms=$(( total_ms * (60 + round * 50 / 19) / 100 ))
    "$convert" --to rtf "$work/writing.rtf" "$work/target.rtf" &
    pid=$!
    sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if cmp -s "$work/target.rtf" "$work/old.rtf"; then
        old=$((old + 1)); kept=old
    elif cmp -s "$work/target.rtf" "$work/fresh.rtf"; then
        new=$((new + 1)); kept=new
    else
        kept="FAULT: $(stat -c %s "$work/target.rtf") bytes, neither old nor new"
        failures=$((failures + 1))
    fi
    for f in "$work"/target.rtf?*; do
        [ -e "$f" ] && { leftovers=$((leftovers + 1)); rm -f "$f"; }
    done
    printf 'round %2d  killed after %5d ms  %s\n' "$round" "$delay_ms" "$kept"
done
echo "a whole run takes $total_ms ms; 20 kills: $old left the old file, $new the new one, $leftovers a temporary file beside it"

[ "$failures" -eq 0 ] || { echo "savefaults: $failures faults"; exit 1; }
echo "savefaults: all runs ended cleanly"
