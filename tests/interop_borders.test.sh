#!/bin/bash
# A table's cells keep their borders through a save: LibreOffice reads each
# side of each cell (fodt_borders.py prints them) from what pelinor-convert
# writes as it reads them from the source, a side the source gives no border
# included. Skipped (77) where soffice is not installed.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
CONVERT="$BUILD/pelinor-convert"
HERE=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/skip.sh"
command -v python3 >/dev/null || skip_or_fail "python3 not installed (scripts/install-deps)"
need_soffice
[ -x "$CONVERT" ] || { echo "no $CONVERT"; exit 1; }
export QT_QPA_PLATFORM=offscreen

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/rtf" "$WORK/fodt"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

name=cell-borders
cp "$HERE/data/borders/$name.rtf" "$WORK/rtf/$name.orig.rtf"
"$CONVERT" "$WORK/rtf/$name.orig.rtf" "$WORK/rtf/$name.ours.rtf" 2>"$WORK/err" \
    || fail "pelinor-convert: $(cat "$WORK/err")"

timeout 180 soffice --headless --norestore "-env:UserInstallation=file://$WORK/profile" \
    --convert-to fodt --outdir "$WORK/fodt" "$WORK"/rtf/*.rtf >"$WORK/soffice.log" 2>&1 \
    || { cat "$WORK/soffice.log"; fail "soffice failed"; }

orig="$WORK/fodt/$name.orig.fodt" ours="$WORK/fodt/$name.ours.fodt"
if [ ! -s "$orig" ] || [ ! -s "$ours" ]; then
    fail "LibreOffice read nothing of the source or of our RTF"
else
    python3 "$HERE/fodt_borders.py" "$orig" >"$WORK/orig.txt" || fail "fodt_borders.py failed on the source"
    python3 "$HERE/fodt_borders.py" "$ours" >"$WORK/ours.txt" || fail "fodt_borders.py failed on our RTF"
    # The source's eleven cells, nested ones included, some sides with borders and some without.
    [ "$(wc -l <"$WORK/orig.txt")" -eq 11 ] || fail "LibreOffice reads other than the source's 11 cells"
    grep -q 'none' "$WORK/orig.txt" && grep -q 'solid' "$WORK/orig.txt" \
        || fail "the source's sides are not read as some with borders and some without"
    if ! diff "$WORK/orig.txt" "$WORK/ours.txt" >"$WORK/diff"; then
        fail "LibreOffice reads the cell borders of our RTF differently:"
        cat "$WORK/diff"
    fi
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "LibreOffice reads the cell borders of what we write as of the source"
cat "$WORK/ours.txt"
