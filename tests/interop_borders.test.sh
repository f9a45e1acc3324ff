#!/bin/bash
# A table's cells keep their borders through a save: LibreOffice reads each
# side of each cell (fodt_borders.py prints them) from what pelinor-convert
# writes as it reads them from the source, a side the source gives no border
# included. Skipped (77) where soffice is not installed.
. "$(dirname "$0")/interop.sh"

name=cell-borders
save_copy $name "$HERE/data/borders/$name.rtf"
read_all
if print_pair $name fodt_borders.py; then
    # The source's eleven cells, nested ones included, some sides with borders and some without.
    [ "$(wc -l <"$WORK/$name.orig.txt")" -eq 11 ] || fail "LibreOffice reads other than the source's 11 cells"
    grep -q 'none' "$WORK/$name.orig.txt" && grep -q 'solid' "$WORK/$name.orig.txt" \
        || fail "the source's sides are not read as some with borders and some without"
    same_pair $name "cell borders"
fi
finish "LibreOffice reads the cell borders of what we write as of the source"
cat "$WORK/$name.ours.txt"
