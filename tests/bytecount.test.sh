#!/bin/bash
# What a save keeps, counted in the bytes (tests/fidelity/bytecount.py): every
# document of tests/data/fidelity and of the corpus beside the checkout is saved
# by pelinor-convert, and the fields (by their instruction's first word), shapes,
# positioned paragraphs and pictures (by kind) of its body are counted in the
# original and in the copy; prints the counts a save changed, file by file, and
# the control words of each original's body that its copy lacks. No RTF reader
# but the script's own takes part, so it sees what LibreOffice's reading of
# both files would lack alike. The counting is checked first on documents of
# its own. Skipped where the corpus is absent (after the fixtures); under CI
# that is a failure.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
CONVERT="$BUILD/pelinor-convert"
HERE=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/skip.sh"
command -v python3 >/dev/null || skip_or_fail "python3 not installed (scripts/install-deps)"
python3 "$HERE/fidelity/bytecount.py" --selftest || exit 1
[ -x "$CONVERT" ] || { echo "no $CONVERT"; exit 1; }

# The counts every file's copy must have as its original has them (a count's
# name, or "saved": every file saved). The one place to add to as the engine
# keeps more; every kind it counts is required today.
REQUIRE_FIXTURES=(saved field:* frame shape:* picture:*)
REQUIRE_CORPUS=(saved field:* frame shape:* picture:*)

status=0
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
echo "=== our fixtures (tests/data/fidelity)"
python3 "$HERE/fidelity/bytecount.py" --convert "$CONVERT" --work "$WORK/fixtures" \
    "${REQUIRE_FIXTURES[@]/#/--require=}" "$HERE/data/fidelity" || status=1

CORPUS=${PELINOR_CORPUS:-$HERE/../../shared/corpus}
[ -d "$CORPUS" ] || { [ $status = 0 ] || exit 1; skip_or_fail "no corpus at $CORPUS"; }
echo
echo "=== the corpus ($CORPUS)"
python3 "$HERE/fidelity/bytecount.py" --convert "$CONVERT" --work "$WORK/corpus" \
    "${REQUIRE_CORPUS[@]/#/--require=}" "$CORPUS" || status=1
exit $status
