#!/usr/bin/env bash
# pelinor-convert when memory runs short and when it is killed while writing.
# 1. Large RTF and plain-text inputs are converted under address-space limits
#    from too small to enough: each run ends with exit 0 and a complete output,
#    or exit 1 with one line on standard error and no output; never a signal.
#    The smallest limit fails, the largest converts.
# 2. A conversion writing a large RTF over an existing output file is held
#    once AT bytes of the new file are written (tests/savefaults/convert-held:
#    the converter's own run with the save hold of platform/savewrite.h), at
#    20 points from the first byte to the last: the file being made is seen to
#    hold AT bytes, the process is killed with SIGKILL there, and the output
#    is afterwards the old file, byte for byte, with nothing beside it. The
#    same points with the write failing there (as on a full disk) exit 1 with
#    one line and leave the old file too.
# Prints a table of each.
set -uo pipefail
build=${1:?usage: savefaults.test.sh BUILD_DIR}
. "$(dirname "$0")/skip.sh"
convert=$build/pelinor-convert
held=$build/tests/convert-held
for program in "$convert" "$held"; do
    [ -x "$program" ] || { echo "savefaults: $program is not built"; exit 1; }
done
for tool in prlimit python3 timeout; do
    command -v "$tool" >/dev/null || skip_or_fail "savefaults: $tool missing (scripts/install-deps)"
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
        if [ "${outcome#FAULT}" = "$outcome" ] && { { [ "$mb" -eq 110 ] && [ "$rc" -ne 1 ]; } || { [ "$mb" -eq 800 ] && [ "$rc" -ne 0 ]; }; }; then
            outcome="FAULT: unexpected at this limit: $outcome"
            failures=$((failures + 1))
        fi
        printf '%-10s %5d MB  %-4s %s\n' "$input" "$mb" "$rc" "$outcome"
    done
done

echo "== held and killed while writing"
"$convert" --to rtf "$work/writing.rtf" "$work/fresh.rtf" || { echo "savefaults: reference conversion failed"; exit 1; }
size=$(stat -c %s "$work/fresh.rtf")
# Besides the output, nothing may be left in the folder: the file being made
# is an unnamed temporary file (O_TMPFILE, which /tmp's file system has).
others() { ls -A "$work" | grep -v -x -e large.rtf -e large.txt -e writing.rtf -e old.rtf -e fresh.rtf -e out.rtf -e target.rtf -e said -e err -e xdg; }
# The size of the file the process $1 is making beside target.rtf.
made_size() {
    local fd link
    for fd in /proc/"$1"/fd/*; do
        link=$(readlink "$fd") || continue
        case $link in "$work"/\#*|"$work"/target.rtf.*) stat -L -c %s "$fd"; return ;; esac
    done
    echo none
}
printf '%-5s %8s  %-24s %s\n' mode at "file being made" outcome
for round in $(seq 0 19); do
    at=$(( 1 + round * (size - 2) / 19 ))
    for mode in hold fail; do
        cp "$work/old.rtf" "$work/target.rtf"
        "$held" "$mode" "$at" --to rtf "$work/writing.rtf" "$work/target.rtf" >"$work/said" 2>"$work/err" &
        pid=$!
        seen=-
        if [ "$mode" = hold ]; then
            # Bounded: a run that never reaches the hold is a fault, not a retry.
            for _ in $(seq 600); do
                grep -q -x writing "$work/said" && break
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            if grep -q -x writing "$work/said"; then
                seen="$(made_size "$pid") bytes"
            else
                seen="never held"
            fi
            kill -KILL "$pid" 2>/dev/null
        fi
        wait "$pid" 2>/dev/null
        rc=$?
        lines=$(wc -l <"$work/err")
        fault=""
        [ "$mode" = hold ] && [ "$seen" != "$at bytes" ] && fault="the kill did not land with $at bytes written"
        [ "$mode" = fail ] && { [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ]; } && fault="exit $rc with $lines lines on stderr"
        cmp -s "$work/target.rtf" "$work/old.rtf" || fault="${fault:+$fault; }output is $(stat -c %s "$work/target.rtf") bytes, not the old file"
        left=$(others)
        [ -z "$left" ] || fault="${fault:+$fault; }left beside it: $left"
        if [ -n "$fault" ]; then
            outcome="FAULT: $fault"
            failures=$((failures + 1))
        elif [ "$mode" = hold ]; then
            outcome="killed: old file kept"
        else
            outcome="$(cat "$work/err")"
        fi
        printf '%-5s %8d  %-24s %s\n' "$mode" "$at" "$seen" "$outcome"
        rm -f "$work"/target.rtf?*
    done
done
echo "the new file has $size bytes; held and killed at 20 points, failed at the same 20"

[ "$failures" -eq 0 ] || { echo "savefaults: $failures faults"; exit 1; }
echo "savefaults: all runs ended cleanly"
