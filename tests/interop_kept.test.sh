#!/bin/bash
# Headers, footers, footnotes, endnotes, annotations and the title and author
# survive a save: LibreOffice reads them from what pelinor-convert writes as it
# reads them from the LibreOffice- and AbiWord-written source, in the same
# places (fodt_kept.py prints them). Skipped (77) where soffice is not installed.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
CONVERT="$BUILD/pelinor-convert"
HERE=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/skip.sh"
need_soffice
[ -x "$CONVERT" ] || { echo "no $CONVERT"; exit 1; }
export QT_QPA_PLATFORM=offscreen

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/rtf" "$WORK/fodt"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

SOURCES="lo-notes abi-notes"
for name in $SOURCES; do
    cp "$HERE/data/fidelity/$name.rtf" "$WORK/rtf/$name.orig.rtf"
    "$CONVERT" "$WORK/rtf/$name.orig.rtf" "$WORK/rtf/$name.ours.rtf" 2>"$WORK/err" \
        || fail "$name: pelinor-convert: $(cat "$WORK/err")"
done

timeout 180 soffice --headless --norestore "-env:UserInstallation=file://$WORK/profile" \
    --convert-to fodt --outdir "$WORK/fodt" "$WORK"/rtf/*.rtf >"$WORK/soffice.log" 2>&1 \
    || { cat "$WORK/soffice.log"; fail "soffice failed"; }

for name in $SOURCES; do
    orig="$WORK/fodt/$name.orig.fodt" ours="$WORK/fodt/$name.ours.fodt"
    [ -s "$ours" ] || { fail "$name: LibreOffice read nothing of our RTF"; continue; }
    python3 "$HERE/fodt_kept.py" "$orig" >"$WORK/$name.orig.txt"
    python3 "$HERE/fodt_kept.py" "$ours" >"$WORK/$name.ours.txt"
    grep -q 'footnote: ' "$WORK/$name.orig.txt" || fail "$name: the source holds no footnote for LibreOffice"
    grep -q '^header' "$WORK/$name.orig.txt" || fail "$name: the source holds no header for LibreOffice"
    if ! diff "$WORK/$name.orig.txt" "$WORK/$name.ours.txt" >"$WORK/diff"; then
        fail "$name: LibreOffice reads the notes, headers or footers of our RTF differently:"
        cat "$WORK/diff"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "LibreOffice reads the notes, headers and footers of what we write as of the source"
