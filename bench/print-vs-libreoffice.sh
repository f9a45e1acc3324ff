#!/usr/bin/env bash
# Printing a long document to PDF, side by side with LibreOffice's PDF export
# of the same RTF, in one run, as a ratio.
#
#   bench/print-vs-libreoffice.sh BUILD_DIR [PARAGRAPHS] [RUNS]
#
# Generates an RTF of PARAGRAPHS paragraphs (default 21500, about 500 A4
# pages; bench/gen-rtf.py), then prints:
#   - bench_print: the load alone, and printToPdf alone (our page loop), beside
#     Qt's own QTextDocument::print of the same document;
#   - the whole `pelinor-convert --to pdf` process beside the whole
#     `soffice --headless --convert-to pdf` process, best of RUNS (default 3),
#     with each output's page count and peak memory.
# Nothing is asserted.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: print-vs-libreoffice.sh BUILD_DIR [PARAGRAPHS] [RUNS]}")
paragraphs=${2:-21500}
runs=${3:-3}

cmake --build "$build" --target bench_print pelinor-convert >/dev/null || exit 1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp/xdg
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

rtf=$tmp/print-bench.rtf
python3 bench/gen-rtf.py --paragraphs "$paragraphs" --seed 1 -o "$rtf" || exit 1

pages() {
    if command -v pdfinfo >/dev/null; then
        pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'
    else
        grep -a -c -E '/Type ?/Page([^s]|$)' "$1"
    fi
}

# Best wall time of `runs` runs of a command (run by bash -c in $tmp); sets
# best and best_kb (the peak RSS of that run).
measure() {
    best= best_kb=
    for ((i = 0; i < runs; i++)); do
        (cd "$tmp" && /usr/bin/time -f '%e %M' -o "$tmp/time" bash -c "$1")
        rc=$?
        read -r secs kb <"$tmp/time" 2>/dev/null || { secs=; kb=; }
        if [ "$rc" -ne 0 ] || [ -z "$secs" ]; then best=; echo "failed (exit $rc): $1"; return 1; fi
        if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$secs best_kb=$kb
        fi
    done
}

printf '%s: %d paragraphs, %.1f MB\n' "$(basename "$rtf")" "$paragraphs" \
    "$(awk -v s="$(stat -c %s "$rtf")" 'BEGIN { print s / 1048576 }')"
echo "== inside the process (best of $runs)"
"$build/bench/bench_print" --repeat "$runs" "$rtf" "$tmp/bench.pdf"

echo "== whole process (best of $runs)"
printf '%-26s %8s %7s %9s\n' tool seconds pages 'peak MB'
measure "'$build/pelinor-convert' --to pdf '$rtf' '$tmp/ours.pdf'" || exit 1
ours=$best
printf '%-26s %8.2f %7s %9.1f\n' "pelinor-convert --to pdf" "$best" "$(pages "$tmp/ours.pdf")" \
    "$(awk -v k="$best_kb" 'BEGIN { print k / 1024 }')"

if ! command -v soffice >/dev/null; then
    echo "soffice is not installed: no comparison"
    exit 0
fi
# LibreOffice makes its profile on the first start: do that outside the timing.
lo="-env:UserInstallation=file://$tmp/lo"
printf '{\\rtf1 warm-up}' >"$tmp/warm.rtf"
soffice --headless "$lo" --convert-to pdf --outdir "$tmp/lo-out" "$tmp/warm.rtf" >/dev/null 2>&1
measure "soffice --headless '$lo' --convert-to pdf --outdir '$tmp/lo-out' '$rtf' >/dev/null 2>&1" || exit 1
printf '%-26s %8.2f %7s %9.1f\n' "soffice --convert-to pdf" "$best" "$(pages "$tmp/lo-out/print-bench.pdf")" \
    "$(awk -v k="$best_kb" 'BEGIN { print k / 1024 }')"
awk -v lo="$best" -v o="$ours" 'BEGIN { printf "LibreOffice takes %.1fx the time of pelinor-convert\n", lo / o }'
