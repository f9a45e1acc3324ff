#!/bin/bash
# pandoc reads what pelinor-convert writes: the Cyrillic text, the link text,
# the list items as a list and the table's cells in their rows. (pandoc misreads
# \'hh text under \ansicpg1251 itself, so the expectations are written out
# rather than taken from its reading of the sources.) Skipped (77) where
# pandoc is not installed, a failure under CI.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
CONVERT="$BUILD/pelinor-convert"
. "$(dirname "$0")/skip.sh"
command -v pandoc >/dev/null || skip_or_fail "pandoc not installed (scripts/install-deps)"
[ -x "$CONVERT" ] || { echo "no $CONVERT"; exit 1; }
export QT_QPA_PLATFORM=offscreen
DATA=$(cd "$(dirname "$0")/data/interop" && pwd)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect NAME LINE...: every LINE (a fixed string) is a line of pandoc's text.
expect() {
    local name=$1; shift
    "$CONVERT" "$DATA/$name.rtf" "$WORK/$name.rtf" 2>"$WORK/err" || { fail "$name: $(cat "$WORK/err")"; return; }
    timeout 60 pandoc -f rtf -t plain --wrap=none "$WORK/$name.rtf" >"$WORK/$name.txt" 2>"$WORK/err" \
        || { fail "$name: pandoc: $(cat "$WORK/err")"; return; }
    local line
    for line in "$@"; do
        grep -qxF -- "$line" "$WORK/$name.txt" || fail "$name: no line '$line' in:$(printf '\n'; cat "$WORK/$name.txt")"
    done
}

expect cyrillic "Привет, мир! Ёжи" "tab after bold жирный курсив"
expect formats "моноширинный {braces} back\\slash" "обычный текст ссылка end"
expect list "-   яблоко" "-   груша" "1.  один" "2.  два" "конец"
expect table "  Москва       13 000 000   1147" "после"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "pandoc reads what we write"
