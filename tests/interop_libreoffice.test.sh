#!/bin/bash
# What pelinor-convert writes reads in LibreOffice as the same text as the
# document it came from: each source in data/interop and our RTF of it go through
# soffice's text export in one run, and the two texts must agree (and hold the
# Cyrillic words we put in). Skipped (77) where soffice is not installed, a failure under
# CI unless PELINOR_NO_LIBREOFFICE=1 left it out.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
CONVERT="$BUILD/pelinor-convert"
. "$(dirname "$0")/skip.sh"
need_soffice
[ -x "$CONVERT" ] || { echo "no $CONVERT"; exit 1; }
export QT_QPA_PLATFORM=offscreen

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/src" "$WORK/ours" "$WORK/txt"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Sources of our own making: Cyrillic as \'hh under \fcharset204 and as \u with
# fallbacks, character and paragraph formats, a link, lists, a table with a merge.
DATA=$(cd "$(dirname "$0")/data/interop" && pwd)
cp "$DATA"/*.rtf "$WORK/src/"

# The Cyrillic each export must hold, one word per source.
declare -A word=([cyrillic]="Привет" [formats]="моноширинный" [list]="яблоко" [table]="Москва")

for f in "$WORK"/src/*.rtf; do
    name=$(basename "$f" .rtf)
    cp "$f" "$WORK/ours/$name.orig.rtf"
    if ! "$CONVERT" "$f" "$WORK/ours/$name.ours.rtf" 2>"$WORK/err"; then
        fail "$name: pelinor-convert: $(cat "$WORK/err")"
    fi
done

# One soffice run for every file; a private profile so no user's settings or lock interfere.
timeout 120 soffice --headless --norestore "-env:UserInstallation=file://$WORK/profile" \
    --convert-to 'txt:Text (encoded):UTF8' --outdir "$WORK/txt" "$WORK"/ours/*.rtf >"$WORK/soffice.log" 2>&1 \
    || { cat "$WORK/soffice.log"; fail "soffice failed"; }

for f in "$WORK"/src/*.rtf; do
    name=$(basename "$f" .rtf)
    orig="$WORK/txt/$name.orig.txt" ours="$WORK/txt/$name.ours.txt"
    [ -s "$ours" ] || { fail "$name: LibreOffice gave no text for our RTF"; continue; }
    if ! diff <(sed '1s/^\xef\xbb\xbf//' "$orig") <(sed '1s/^\xef\xbb\xbf//' "$ours") >"$WORK/diff"; then
        fail "$name: LibreOffice reads our RTF differently from the source:"
        cat "$WORK/diff"
    fi
    grep -q "${word[$name]}" "$ours" || fail "$name: '${word[$name]}' missing from LibreOffice's text"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "LibreOffice reads what we write as the same text"
