#!/bin/bash
# Pictures leave as they came: LibreOffice reads the pictures of what
# pelinor-convert writes as it reads those of the source (the same data at
# the same sizes, fodt_pictures.py prints them), for a picture of each kind
# and destination (tests/data/pictures). Skipped (77) where soffice is not
# installed.
. "$(dirname "$0")/interop.sh"

SOURCES="jpeg gif dib pair nonshppict"
for name in $SOURCES; do
    save_copy $name "$HERE/data/pictures/$name.rtf"
done
read_all
for name in $SOURCES; do
    print_pair $name fodt_pictures.py || continue
    # LibreOffice, like Word, shows no picture that only older readers are given.
    [ "$name" = nonshppict ] || grep -q '^image ' "$WORK/$name.orig.txt" \
        || fail "$name: the source holds no picture for LibreOffice"
    same_pair $name "pictures"
done
finish "LibreOffice reads the pictures of what we write as of the source"
