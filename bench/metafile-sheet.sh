#!/usr/bin/env bash
# Contact sheets of the corpus's metafiles: each picture alone on a page (its
# own \pict group, tools/extract-metafiles.py --rtf), printed to PDF by
# pelinor-convert and by LibreOffice, the two renderings side by side
# (Pelinor left, LibreOffice right), four pairs a row.
#
#   bench/metafile-sheet.sh BUILD_DIR OUT_PREFIX     (e.g. build docs/metafiles)
#
# Writes OUT_PREFIX-wmf-N.png and OUT_PREFIX-emf-1.png and prints, per kind,
# how many pictures Pelinor drew (those its player reads; the rest show the
# placeholder).
set -euo pipefail
build=${1:?usage: metafile-sheet.sh BUILD_DIR OUT_PREFIX}
prefix=${2:?usage: metafile-sheet.sh BUILD_DIR OUT_PREFIX}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${PELINOR_CORPUS:-$root/../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/xdg
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
find "$corpus" -name '*.rtf' -print0 | sort -z | xargs -0 python3 "$root/tools/extract-metafiles.py" --rtf "$work/in" >/dev/null
mkdir -p "$work/lo" "$work/ours" "$work/pairs"
timeout 900 soffice --headless --norestore "-env:UserInstallation=file://$work/profile" \
    --convert-to pdf --outdir "$work/lo" "$work"/in/*.rtf >"$work/soffice.log" 2>&1 || true
page() {   # PDF -> trimmed PNG of its first page, a small grey box where there is none
    if [ -s "$1" ] && pdftoppm -r 72 -png -f 1 -l 1 -singlefile "$1" "${2%.png}" 2>/dev/null; then
        convert "$2" -trim +repage -resize 190x150 -bordercolor white -border 4 "$2"
    else
        convert -size 60x20 xc:gray80 "$2"
    fi
}
for kind in wmf emf; do
    n=0
    drawn=0
    for rtf in "$work"/in/*."$kind".rtf; do
        name=$(basename "$rtf" ."$kind".rtf)
        "$build/pelinor-convert" --to pdf "$rtf" "$work/ours/$name.pdf" 2>/dev/null || true
        page "$work/ours/$name.pdf" "$work/ours/$name.png"
        page "$work/lo/$(basename "$rtf" .rtf).pdf" "$work/lo/$name.png"
        # Drawn where the player reads it (else the page shows the placeholder).
        "$build/metafile-png" "${rtf%.rtf}" "$work/check.png" 2>/dev/null && drawn=$((drawn + 1))
        n=$((n + 1))
        convert \( "$work/ours/$name.png" "$work/lo/$name.png" -gravity center -background white +append \) \
            -gravity south -splice 0x16 -pointsize 12 -annotate +0+1 "$name" -bordercolor gray60 -border 1 \
            "$work/pairs/$kind-$(printf %03d $n).png"
    done
    echo "$kind: $drawn of $n drawn"
    ls "$work"/pairs/"$kind"-*.png | split -l 32 - "$work/list-$kind-"
    i=0
    for list in "$work"/list-"$kind"-*; do
        i=$((i + 1))
        montage $(cat "$list") -tile 4x -geometry 400x176+3+3 -background white -colors 256 PNG8:"$prefix-$kind-$i.png"
        echo "  $prefix-$kind-$i.png"
    done
done
