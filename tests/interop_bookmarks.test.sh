#!/bin/bash
# Bookmarks and an annotation's range survive a save where they stood:
# LibreOffice reads from what pelinor-convert writes each bookmark's start
# and end (one over two paragraphs, one in a cell, one with no text) and the
# range a comment is about around the same text as from the source, and the
# REF and PAGEREF fields that name them (fodt_bookmarks.py prints them).
# Skipped (77) where soffice is not installed.
. "$(dirname "$0")/interop.sh"

save_copy bookmarks "$HERE/data/bookmarks.rtf"
read_all
if print_pair bookmarks fodt_bookmarks.py; then
    for mark in '[start first]first[end first]' '[mark empty]' '[end span]' '[start cell]' '[annotation]commented[annotation end]' \
        '[ref span]'; do
        grep -qF "$mark" "$WORK/bookmarks.orig.txt" || fail "bookmarks: LibreOffice reads no '$mark' from the source"
    done
    same_pair bookmarks "bookmarks"
fi
finish "LibreOffice reads the bookmarks of what we write as of the source"
cat "$WORK/bookmarks.ours.txt"
