#!/bin/bash
# List labels survive our save as LibreOffice reads them: the reports written
# by LibreOffice and AbiWord (multi-level "1.1.", "a)", "(i)", bullets) read
# the same in LibreOffice before and after pelinor-convert has read and
# written them; old-style numbering (\pn), which LibreOffice itself reads
# wrongly, reads in our RTF with the labels its \pntext fallbacks show.
# Compared through LibreOffice's text export, which writes each label before
# its paragraph. Skipped (77) where soffice is not installed.
. "$(dirname "$0")/interop.sh"
mkdir -p "$WORK/in" "$WORK/txt"

DATA=$(cd "$(dirname "$0")/data" && pwd)
for name in lists-report lists-abiword lists-oldform; do
    cp "$DATA/$name.rtf" "$WORK/in/$name.orig.rtf"
    "$CONVERT" "$DATA/$name.rtf" "$WORK/in/$name.ours.rtf" 2>"$WORK/err" || fail "$name: pelinor-convert: $(cat "$WORK/err")"
done

timeout 180 soffice --headless --norestore "-env:UserInstallation=file://$WORK/profile" \
    --convert-to 'txt:Text (encoded):UTF8' --outdir "$WORK/txt" "$WORK"/in/*.rtf >"$WORK/soffice.log" 2>&1 \
    || { cat "$WORK/soffice.log"; fail "soffice failed"; }

# Lines without their indentation (a heading's empty label indents it) and
# with single spaces (a label's tab becomes spaces).
norm() { sed '1s/^\xef\xbb\xbf//' "$1" | sed 's/^[[:space:]]*//; s/[[:space:]]\{1,\}/ /g; /^$/d'; }

for name in lists-report lists-abiword; do
    orig="$WORK/txt/$name.orig.txt" ours="$WORK/txt/$name.ours.txt"
    [ -s "$ours" ] || { fail "$name: LibreOffice gave no text for our RTF"; continue; }
    if ! diff <(norm "$orig") <(norm "$ours") >"$WORK/diff"; then
        fail "$name: LibreOffice reads other labels in our RTF than in the original:"
        cat "$WORK/diff"
    fi
done
grep -q '^(iv) fourth line$' <(norm "$WORK/txt/lists-report.ours.txt") || fail "lists-report: no '(iv) fourth line'"
grep -q '^2.3. Insurance$' <(norm "$WORK/txt/lists-abiword.ours.txt") || fail "lists-abiword: no '2.3. Insurance'"

expected=$'Minutes of the meeting\nDecisions taken, in the old numbering form:\n(a) Approve the budget\n(b) Hire two engineers\nItems carried over, numbered from 4:\n4. Office move\n5. Holiday plan\nNotes:\n\u2022 Next meeting in May\n\u2022 Minutes by the secretary'
if ! diff <(printf '%s\n' "$expected") <(norm "$WORK/txt/lists-oldform.ours.txt") >"$WORK/diff"; then
    fail "lists-oldform: LibreOffice reads other labels in our RTF than the file's own:"
    cat "$WORK/diff"
fi

finish "LibreOffice reads the labels we write as the writers meant them"
