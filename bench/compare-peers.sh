#!/usr/bin/env bash
# The whole `pelinor-convert --to txt` process beside other RTF-to-text
# converters on the same file, in one run, as ratios.
#
#   bench/compare-peers.sh BUILD_DIR FILE [RUNS]
#
# Peers: LibreOffice (soffice --headless --convert-to txt), pandoc -f rtf -t
# plain, unrtf --text; a peer that is not installed is skipped. Each command
# runs RUNS times (default 3; once where a run takes over 15 s) and the best
# wall time counts; the peak RSS is that of the best run.
set -uo pipefail
build=${1:?usage: compare-peers.sh BUILD_DIR FILE [RUNS]}
file=$(realpath "${2:?usage: compare-peers.sh BUILD_DIR FILE [RUNS]}")
runs=${3:-3}
convert=$(realpath "$build/pelinor-convert")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp/xdg
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# name|command (run by bash -c, in $tmp)
peers=("pelinor-convert|'$convert' --to txt '$file' '$tmp/out.txt'")
command -v soffice >/dev/null && peers+=("soffice|soffice --headless -env:UserInstallation=file://$tmp/lo --convert-to txt:Text --outdir '$tmp/lo-out' '$file' >/dev/null 2>&1")
command -v pandoc >/dev/null && peers+=("pandoc|pandoc -f rtf -t plain '$file' -o '$tmp/pandoc.txt'")
command -v unrtf >/dev/null && peers+=("unrtf|unrtf --text '$file' > '$tmp/unrtf.txt' 2>/dev/null")

# LibreOffice makes its profile on the first start: do that outside the timing.
if command -v soffice >/dev/null; then
    printf '{\\rtf1 warm-up}' >"$tmp/warm.rtf"
    soffice --headless -env:UserInstallation=file://$tmp/lo --convert-to txt:Text --outdir "$tmp/lo-out" "$tmp/warm.rtf" >/dev/null 2>&1
fi

printf '%s: %.1f MB\n' "$(basename "$file")" "$(awk -v s="$(stat -c %s "$file")" 'BEGIN { print s / 1048576 }')"
printf '%-16s %9s %9s %10s\n' tool seconds 'peak MB' 'vs ours'
ours=
fastest_peer= fastest_name=
for entry in "${peers[@]}"; do
    name=${entry%%|*}
    cmd=${entry#*|}
    best= best_kb=
    for ((i = 0; i < runs; i++)); do
        (cd "$tmp" && /usr/bin/time -f '%e %M' -o "$tmp/time" bash -c "$cmd")
        rc=$?
        read -r secs kb <"$tmp/time" 2>/dev/null || { secs=; kb=; }
        if [ "$rc" -ne 0 ] || [ -z "$secs" ]; then best=; echo "$name: failed (exit $rc)"; break; fi
        if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$secs best_kb=$kb
        fi
        awk -v a="$secs" 'BEGIN { exit !(a > 15) }' && break
    done
    [ -z "$best" ] && continue
    [ "$name" = pelinor-convert ] && ours=$best
    if [ "$name" != pelinor-convert ] && { [ -z "$fastest_peer" ] || awk -v a="$best" -v b="$fastest_peer" 'BEGIN { exit !(a < b) }'; }; then
        fastest_peer=$best fastest_name=$name
    fi
    printf '%-16s %9.2f %9.1f %9.1fx\n' "$name" "$best" "$(awk -v k="$best_kb" 'BEGIN { print k / 1024 }')" \
        "$(awk -v a="$best" -v o="${ours:-$best}" 'BEGIN { print (o > 0 ? a / o : 0) }')"
done
if [ -n "$ours" ] && [ -n "$fastest_peer" ]; then
    printf 'pelinor-convert is %.1fx faster than the fastest peer (%s)\n' \
        "$(awk -v a="$fastest_peer" -v o="$ours" 'BEGIN { print (o > 0 ? a / o : 0) }')" "$fastest_name"
fi
