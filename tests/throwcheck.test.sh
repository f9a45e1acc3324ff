#!/usr/bin/env bash
# No exception crosses a Qt frame: the program's suites, and the real editor
# driven by the end-to-end tests, run with the check (tests/throwcheck)
# preloaded, which ends a process where an exception unwinds through a frame
# of a Qt library between its throw and its catch. First the check shows that
# it sees such an unwinding; then each suite must pass with no report, and
# the errors the commands raised must have been checked.
set -uo pipefail
build=$(cd "${1:?usage: throwcheck.test.sh BUILD_DIR}" && pwd)   # absolute: the preload must be found from any folder
check=$build/tests/throwcheck.so
[ -f "$check" ] || check=$build/tests/libthrowcheck.so
selftest=$build/tests/throwcheck-selftest
for file in "$check" "$selftest"; do
    [ -e "$file" ] || { echo "throwcheck: $file is not built"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/xdg
failures=0

LD_PRELOAD=$check "$selftest" 2>"$work/err" || { echo "FAULT: the check ends a clean run"; cat "$work/err"; failures=$((failures + 1)); }
LD_PRELOAD=$check "$selftest" cross 2>"$work/err"
rc=$?
if [ "$rc" -ne 134 ] || ! grep -q '^throwcheck: ' "$work/err"; then
    echo "FAULT: the check missed an exception leaving a slot (exit $rc)"
    failures=$((failures + 1))
fi

for suite in tst_lifecycle tst_editform tst_loadprogress tst_savefaults tst_about tst_platformeditops tst_platformprinting tst_platformwidgets; do
    log=$work/$suite.log caught=$work/$suite.caught
    : >"$caught"
    # Through a pipe: the suites' own output must not meet the file size
    # limits they set while saving.
    THROWCHECK_LOG=$caught LD_PRELOAD=$check "$build/tests/$suite" 2>&1 | cat >"$log"
    rc=${PIPESTATUS[0]}
    if [ "$rc" -ne 0 ] || grep -q '^throwcheck: ' "$log"; then
        echo "FAULT: $suite exit $rc"
        grep -A12 '^throwcheck: \|^FAIL!' "$log" | head -40
        failures=$((failures + 1))
    fi
    printf '%-22s exit %d, %3d errors caught, none through Qt\n' "$suite" "$rc" "$(wc -l <"$caught")"
done
# The editor itself, as the end-to-end tests drive it (they skip, exit 77,
# where Xvfb or pyatspi are missing; under CI they are installed).
here=$(cd "$(dirname "$0")" && pwd)
THROWCHECK_LOG=$work/e2e.caught LD_PRELOAD=$check bash "$here/e2e/e2e.test.sh" "$build" 2>&1 | cat >"$work/e2e.log"
rc=${PIPESTATUS[0]}
if { [ "$rc" -ne 0 ] && [ "$rc" -ne 77 ]; } || { [ "$rc" -eq 77 ] && [ "${CI:-}" = true ]; } || grep -q '^throwcheck: ' "$work/e2e.log"; then
    echo "FAULT: end-to-end tests exit $rc"
    grep -A12 '^throwcheck: \|^FAIL' "$work/e2e.log" | head -40
    failures=$((failures + 1))
fi
printf '%-22s exit %d, %3d errors caught, none through Qt\n' "end-to-end" "$rc" "$(wc -l <"$work/e2e.caught" 2>/dev/null || echo 0)"
# The editor's own errors (test_files.py's open of a missing file) must have
# been raised and checked there too.
if [ "$rc" -eq 0 ] && [ ! -s "$work/e2e.caught" ]; then
    echo "FAULT: no error of the end-to-end run was checked"
    failures=$((failures + 1))
fi

# The suites that raise the program's errors must have been seen doing it.
for suite in tst_lifecycle tst_editform tst_savefaults; do
    [ -s "$work/$suite.caught" ] || { echo "FAULT: no error of $suite was checked"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] || { echo "throwcheck: $failures faults"; exit 1; }
echo "throwcheck: no exception crossed a Qt frame"
