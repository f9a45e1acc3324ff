#!/usr/bin/env bash
# Open of the corpus files that hold metafiles, before and after the metafile
# player: `pelinor-convert --to txt` (the editor's Open: the reader, no
# drawing) and `--to pdf` (Open and printing, which draws every picture),
# the best of five runs of each, summed over the files. Figures only.
#
#   bench/metafile-open.sh BUILD_DIR [BASE_BUILD_DIR]
#
# BASE_BUILD_DIR: a build of the tree before the player (its pelinor-convert).
set -euo pipefail
build=${1:?usage: metafile-open.sh BUILD_DIR [BASE_BUILD_DIR]}
base=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${PELINOR_CORPUS:-$root/../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/xdg
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
mapfile -t files < <(grep -rlE --include='*.rtf' 'wmetafile8|emfblip' "$corpus" | sort)
best() {   # best of five wall times (s) of: convert FORMAT IN
    local t bestt=999
    for _ in 1 2 3 4 5; do
        /usr/bin/time -f %e -o "$work/time" "$1" --to "$2" "$3" "$work/out.$2" >/dev/null 2>&1 || true
        t=$(tail -1 "$work/time")
        bestt=$(echo "$t $bestt" | awk '{print ($1 < $2) ? $1 : $2}')
    done
    echo "$bestt"
}
printf '%-60s %8s %8s %8s %8s\n' file open-before open-after pdf-before pdf-after
tob=0; toa=0; tpb=0; tpa=0
for f in "${files[@]}"; do
    oa=$(best "$build/pelinor-convert" txt "$f"); pa=$(best "$build/pelinor-convert" pdf "$f")
    ob=-; pb=-
    if [ -n "$base" ]; then ob=$(best "$base/pelinor-convert" txt "$f"); pb=$(best "$base/pelinor-convert" pdf "$f"); fi
    printf '%-60s %8s %8s %8s %8s\n' "${f#"$corpus"/}" "$ob" "$oa" "$pb" "$pa"
    toa=$(echo "$toa $oa" | awk '{print $1 + $2}'); tpa=$(echo "$tpa $pa" | awk '{print $1 + $2}')
    [ -n "$base" ] && tob=$(echo "$tob $ob" | awk '{print $1 + $2}') && tpb=$(echo "$tpb $pb" | awk '{print $1 + $2}')
done
printf '%-60s %8s %8s %8s %8s\n' "total (${#files[@]} files)" "$tob" "$toa" "$tpb" "$tpa"
