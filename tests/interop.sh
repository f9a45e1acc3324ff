# Sourced by the LibreOffice interop tests, with the build folder as $1:
# what each needs, a work folder, and the steps they share. Each source's
# copy saved by pelinor-convert is read by LibreOffice beside the source,
# and a printer script's lines for the two are compared.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
CONVERT="$BUILD/pelinor-convert"
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/skip.sh"
command -v python3 >/dev/null || skip_or_fail "python3 not installed (scripts/install-deps)"
need_soffice
[ -x "$CONVERT" ] || { echo "no $CONVERT"; exit 1; }
export QT_QPA_PLATFORM=offscreen

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/rtf" "$WORK/fodt"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# save_copy NAME SOURCE: the source as NAME.orig.rtf and what we save from
# it as NAME.ours.rtf.
save_copy() {
    cp "$2" "$WORK/rtf/$1.orig.rtf"
    "$CONVERT" "$WORK/rtf/$1.orig.rtf" "$WORK/rtf/$1.ours.rtf" 2>"$WORK/err" \
        || fail "$1: pelinor-convert: $(cat "$WORK/err")"
}

# read_all: LibreOffice reads every saved pair as flat ODT.
read_all() {
    timeout 180 soffice --headless --norestore "-env:UserInstallation=file://$WORK/profile" \
        --convert-to fodt --outdir "$WORK/fodt" "$WORK"/rtf/*.rtf >"$WORK/soffice.log" 2>&1 \
        || { cat "$WORK/soffice.log"; fail "soffice failed"; }
}

# print_pair NAME PRINTER: PRINTER's lines for LibreOffice's reading of the
# source and of our copy, in $WORK/NAME.orig.txt and $WORK/NAME.ours.txt;
# false where LibreOffice read nothing of either.
print_pair() {
    local orig="$WORK/fodt/$1.orig.fodt" ours="$WORK/fodt/$1.ours.fodt"
    if [ ! -s "$orig" ] || [ ! -s "$ours" ]; then
        fail "$1: LibreOffice read nothing of the source or of our RTF"
        return 1
    fi
    python3 "$HERE/$2" "$orig" >"$WORK/$1.orig.txt" || fail "$1: $2 failed on the source"
    python3 "$HERE/$2" "$ours" >"$WORK/$1.ours.txt" || fail "$1: $2 failed on our RTF"
}

# same_pair NAME WHAT: the two readings print the same.
same_pair() {
    if ! diff "$WORK/$1.orig.txt" "$WORK/$1.ours.txt" >"$WORK/diff"; then
        fail "$1: LibreOffice reads the $2 of our RTF differently:"
        cat "$WORK/diff"
    fi
}

# finish MESSAGE: the status of the test.
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "$1"
}
