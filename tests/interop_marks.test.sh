#!/bin/bash
# An empty paragraph's height survives a save: LibreOffice reads the font and
# size of each empty paragraph (its mark's) from what pelinor-convert writes as
# it reads them from the source (fodt_marks.py prints them). Skipped (77) where
# soffice is not installed.
. "$(dirname "$0")/interop.sh"

name=empty-paragraphs
save_copy $name "$HERE/data/marks/$name.rtf"
read_all
if print_pair $name fodt_marks.py; then
    # The source's empty paragraphs differ in font and size, in and out of a table.
    [ "$(sort -u "$WORK/$name.orig.txt" | wc -l)" -ge 6 ] || fail "the source holds too few empty paragraphs for LibreOffice"
    same_pair $name "empty paragraphs"
fi
finish "LibreOffice reads the empty paragraphs of what we write as of the source"
cat "$WORK/$name.ours.txt"
