#!/bin/bash
# Remakes the peer-written fixtures of tests/data/fidelity from the documents
# here: a report (flat ODT) and a memo (HTML) with headings in styles,
# multi-level numbering ("1.1.", "a)", "(i)"), bullets, merged table cells,
# a picture, a link, notes, header and footer, raised/lowered text, capitals
# and colours. LibreOffice and AbiWord each save them as RTF.
# Needs soffice and abiword (scripts/install-deps).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# pic.png was drawn with ImageMagick:
#   convert -size 48x32 xc:white -fill '#3060c0' -draw 'rectangle 4,4 28,28' \
#       -fill '#e04020' -draw 'circle 36,16 44,16' -strip pic.png
picture=$(base64 -w0 "$here/pic.png")
for f in report.fodt memo.html; do
    sed "s|@PICTURE@|$picture|" "$here/$f" >"$work/$f"
done
lo() { soffice --headless --norestore "-env:UserInstallation=file://$work/profile" "$@" >/dev/null 2>&1; }
lo --convert-to rtf --outdir "$work/lo" "$work/report.fodt"
lo --convert-to odt --outdir "$work" "$work/report.fodt"
lo --infilter="HTML (StarWriter)" --convert-to rtf --outdir "$work/lo" "$work/memo.html"
mv "$work/lo/report.rtf" "$out/report.libreoffice.rtf"
mv "$work/lo/memo.rtf" "$out/memo.libreoffice.rtf"
# AbiWord reads ODT, not the flat form.
abiword --to=rtf -o "$out/report.abiword.rtf" "$work/report.odt" 2>/dev/null
abiword --to=rtf -o "$out/memo.abiword.rtf" "$work/memo.html" 2>/dev/null
ls -l "$out"/*.rtf
