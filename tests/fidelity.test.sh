#!/bin/bash
# Fidelity of a read and a save as LibreOffice sees it (tests/fidelity/measure.py):
# every document of tests/data/fidelity, and of the corpus beside the checkout
# where there is one, is saved by pelinor-convert and by LibreOffice itself (the
# figure to beat; AbiWord too on our fixtures), and LibreOffice's reading of
# each copy is compared with its reading of the original. Prints the shares of
# documents kept whole and by construct, and each document's first differences.
# The comparison is checked first on documents of its own (fidelity/selftest.py).
# Skipped where soffice is not installed; under CI that is a failure.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
CONVERT="$BUILD/pelinor-convert"
HERE=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/skip.sh"
command -v python3 >/dev/null || skip_or_fail "python3 not installed (scripts/install-deps)"
# The comparison first: each construct changed alone is seen as lost.
python3 "$HERE/fidelity/selftest.py" || exit 1
need_soffice
[ -x "$CONVERT" ] || { echo "no $CONVERT"; exit 1; }
export QT_QPA_PLATFORM=offscreen

# What holds today, in percent of documents (KEY: a construct of the report,
# "whole", "saved" = loaded and saved, "crash" = no crash or hang). The one
# place to raise them as the engine keeps more.
REQUIRE_FIXTURES=(crash=100 saved=100 whole=75 text=100 char.bold=100 char.italic=100 char.caps=100 para.style=100 para.shading=100 para.border=100 para.indent=100
                  list.level=100 list.label=100 table.rows=100 table.grid=83 table.spans=83 table.widths=83
                  picture.count=100 picture.size=100 header=100 footer=100 footnote=100 endnote=100)
REQUIRE_CORPUS=(crash=100 saved=100 whole=85 text=95 char.font=96 char.bold=98 char.italic=100 char.caps=100 para.style=99 para.shading=100 para.border=100
                para.indent=99 empty=94 list.level=97 list.label=92 table.rows=98 table.grid=98 table.spans=98
                table.widths=96 picture.count=96 picture.size=100 footnote=100 endnote=100 header=100 footer=100)

status=0
echo "=== our fixtures (tests/data/fidelity)"
python3 "$HERE/fidelity/measure.py" --convert "$CONVERT" --peers ours,libreoffice,abiword --first 2 \
    "${REQUIRE_FIXTURES[@]/#/--require=}" "$HERE/data/fidelity" || status=1

CORPUS=${PELINOR_CORPUS:-$HERE/../../shared/corpus}
if [ -d "$CORPUS" ]; then
    echo
    echo "=== the corpus ($CORPUS)"
    python3 "$HERE/fidelity/measure.py" --convert "$CONVERT" --peers ours,libreoffice --first 1 \
        "${REQUIRE_CORPUS[@]/#/--require=}" "$CORPUS" || status=1
else
    echo "no corpus at $CORPUS: only our fixtures measured"
fi
exit $status
