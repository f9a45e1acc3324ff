#!/bin/bash
# Headers, footers, footnotes, endnotes, annotations and the title and author
# survive a save: LibreOffice reads them from what pelinor-convert writes as it
# reads them from the LibreOffice- and AbiWord-written source, in the same
# places (fodt_kept.py prints them). Skipped (77) where soffice is not installed.
. "$(dirname "$0")/interop.sh"

SOURCES="lo-notes abi-notes"
for name in $SOURCES; do
    save_copy $name "$HERE/data/fidelity/$name.rtf"
done
read_all
for name in $SOURCES; do
    print_pair $name fodt_kept.py || continue
    grep -q 'footnote: ' "$WORK/$name.orig.txt" || fail "$name: the source holds no footnote for LibreOffice"
    grep -q '^header' "$WORK/$name.orig.txt" || fail "$name: the source holds no header for LibreOffice"
    same_pair $name "notes, headers or footers"
done
finish "LibreOffice reads the notes, headers and footers of what we write as of the source"
