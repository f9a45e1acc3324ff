#!/bin/bash
# Shapes, text boxes and positioned paragraphs survive a save: LibreOffice
# reads the text boxes, drawing objects, shapes and frames of what
# pelinor-convert writes as it reads them from the source, with the same
# place, size and text (fodt_shapes.py prints them): our fixture (a Word-style
# text box with its result, an older drawing object's text box, a rectangle,
# a frame of two paragraphs and one of its own), and the corpus's documents of
# text boxes and frames where the corpus is beside the checkout. Skipped (77)
# where soffice is not installed. Not fdo52052: its frames start pages with a
# \page outside them, which we keep as the paragraph's \pagebb, and
# LibreOffice reads \pagebb on a positioned paragraph as two more, empty
# frames before it (docs/fidelity.md).
. "$(dirname "$0")/interop.sh"

SOURCES="shapes"
save_copy shapes "$HERE/data/shapes/shapes.rtf"
CORPUS=${PELINOR_CORPUS:-$HERE/../../shared/corpus}
for f in libreoffice/sw-rtfimport/fdo47802 libreoffice/sw-rtfimport/fdo47036 libreoffice/sw-rtfimport/fdo48442 \
         rtfpipe/AbsolutePositioning tika/testRTFVarious; do
    [ -f "$CORPUS/rtf/$f.rtf" ] || continue
    name=$(basename "$f")
    save_copy "$name" "$CORPUS/rtf/$f.rtf"
    SOURCES="$SOURCES $name"
done
read_all
for name in $SOURCES; do
    print_pair $name fodt_shapes.py || continue
    [ -s "$WORK/$name.orig.txt" ] || fail "$name: LibreOffice finds no shape or frame in the source"
    same_pair $name "shapes and frames"
done
finish "LibreOffice reads the shapes, text boxes and frames of what we write as of the source ($SOURCES)"
