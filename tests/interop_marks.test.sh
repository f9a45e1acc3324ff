#!/bin/bash
# An empty paragraph's height survives a save: LibreOffice reads the font and
# size of each empty paragraph (its mark's) from what pelinor-convert writes as
# it reads them from the source (fodt_marks.py prints them). Skipped (77) where
# soffice is not installed.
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

name=empty-paragraphs
cp "$HERE/data/marks/$name.rtf" "$WORK/rtf/$name.orig.rtf"
"$CONVERT" "$WORK/rtf/$name.orig.rtf" "$WORK/rtf/$name.ours.rtf" 2>"$WORK/err" \
    || fail "pelinor-convert: $(cat "$WORK/err")"

timeout 180 soffice --headless --norestore "-env:UserInstallation=file://$WORK/profile" \
    --convert-to fodt --outdir "$WORK/fodt" "$WORK"/rtf/*.rtf >"$WORK/soffice.log" 2>&1 \
    || { cat "$WORK/soffice.log"; fail "soffice failed"; }

orig="$WORK/fodt/$name.orig.fodt" ours="$WORK/fodt/$name.ours.fodt"
if [ ! -s "$orig" ] || [ ! -s "$ours" ]; then
    fail "LibreOffice read nothing of the source or of our RTF"
else
    python3 "$HERE/fodt_marks.py" "$orig" >"$WORK/orig.txt" || fail "fodt_marks.py failed on the source"
    python3 "$HERE/fodt_marks.py" "$ours" >"$WORK/ours.txt" || fail "fodt_marks.py failed on our RTF"
    # The source's empty paragraphs differ in font and size, in and out of a table.
    [ "$(sort -u "$WORK/orig.txt" | wc -l)" -ge 6 ] || fail "the source holds too few empty paragraphs for LibreOffice"
    if ! diff "$WORK/orig.txt" "$WORK/ours.txt" >"$WORK/diff"; then
        fail "LibreOffice reads the empty paragraphs of our RTF differently:"
        cat "$WORK/diff"
    fi
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "LibreOffice reads the empty paragraphs of what we write as of the source"
cat "$WORK/ours.txt"
