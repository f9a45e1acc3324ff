#!/bin/bash
# pelinor-convert as a user meets it: formats by option and by extension,
# standard output, exit codes, one line of error, no partial output, and
# inputs that are not files refused at once.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
CONVERT="$BUILD/pelinor-convert"
[ -x "$CONVERT" ] || { echo "no $CONVERT"; exit 1; }
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: sets rc, out (stdout), err (stderr); never waits more than 20 s
run() {
    timeout 20 "$CONVERT" "$@" >out.bin 2>err.txt
    rc=$?
    err=$(cat err.txt)
}

expect_failure() {   # expect_failure LABEL ARGS...
    local label=$1; shift
    run "$@"
    [ "$rc" = 1 ] || fail "$label: exit $rc, want 1"
    [ "$(wc -l <err.txt)" = 1 ] || fail "$label: stderr is not one line: $err"
    case "$err" in pelinor-convert:\ *) ;; *) fail "$label: stderr lacks the prefix: $err" ;; esac
}

printf '{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 \\b \\u1055\\'"'"'cf\\'"'"'f0\\'"'"'e8\\'"'"'e2\\'"'"'e5\\'"'"'f2\\b0 , world\\par second line}' >in.rtf
printf 'plain\r\ntext\n' >in.txt
want_txt=$'Привет, world\nsecond line'

# Formats from the extension.
run in.rtf out.txt
[ "$rc" = 0 ] || fail "txt: exit $rc: $err"
[ -z "$err" ] || fail "txt: stderr not empty: $err"
[ "$(cat out.txt)" = "$want_txt" ] || fail "txt: got $(cat out.txt)"
run in.rtf out.rtf
[ "$rc" = 0 ] && head -c 30 out.rtf | grep -q '^{\\rtf1\\ansi\\ansicpg1251\\deff0' || fail "rtf by extension"
LC_ALL=C grep -q '[^[:print:][:space:]]' out.rtf && fail "rtf output is not 7-bit ASCII"
run in.rtf out.html
[ "$rc" = 0 ] && grep -q '<html' out.html && grep -q 'Привет' out.html || fail "html by extension"

# --to wins over the extension; '-' is standard output.
run --to rtf in.rtf out.txt
[ "$rc" = 0 ] && head -c 6 out.txt | grep -q '^{\\rtf1' || fail "--to rtf into a .txt name"
run --to txt in.rtf -
[ "$rc" = 0 ] && [ "$(cat out.bin)" = "$want_txt" ] || fail "--to txt to stdout: $(cat out.bin)"
[ ! -e ./- ] || fail "'-' made a file"

# Plain text input, every line end a paragraph, written back as RTF and read again.
run in.txt again.rtf
[ "$rc" = 0 ] || fail "plain text to rtf: $err"
run --to txt again.rtf -
[ "$(cat out.bin)" = $'plain\ntext' ] || fail "plain text through rtf: $(cat out.bin)"

# PDF: either the document printed, or one clear line and no file.
run in.rtf out.pdf
if [ "$rc" = 0 ]; then
    head -c 5 out.pdf | grep -q '%PDF-' || fail "pdf output is not a PDF"
else
    [ "$(wc -l <err.txt)" = 1 ] || fail "pdf failure is not one line: $err"
    [ ! -e out.pdf ] || fail "failed pdf left a file"
fi
expect_failure "pdf to stdout" --to pdf in.rtf -

# Errors: one line, exit 1, OUTPUT untouched.
echo old >keep.txt
expect_failure "missing input" no-such-file.rtf keep.txt
[ "$(cat keep.txt)" = old ] || fail "missing input touched OUTPUT"
expect_failure "no arguments"
expect_failure "one argument" in.rtf
expect_failure "unknown format" --to doc in.rtf x.doc
expect_failure "unknown extension" in.rtf x.doc
expect_failure "unknown option" --frobnicate in.rtf out.txt
expect_failure "unwritable folder" in.rtf /proc/no/such/dir/out.txt
mkdir outdir
expect_failure "directory as OUTPUT" --to txt in.rtf outdir
ls -a | grep -q '^\.\?out\.txt\..*' && fail "temporary files left behind"
ls -a | grep -q '^outdir\.' && fail "temporary files left behind"

# INPUT may be OUTPUT: it is read whole before anything is written.
cp in.rtf same.rtf
run same.rtf same.rtf
[ "$rc" = 0 ] && run --to txt same.rtf - && [ "$(cat out.bin)" = "$want_txt" ] || fail "converting a file onto itself"

# Inputs that are not regular files fail at once rather than block.
mkdir adir
expect_failure "directory input" adir out2.txt
[ ! -e out2.txt ] || fail "directory input made OUTPUT"
mkfifo afifo
start=$(date +%s)
expect_failure "fifo input" afifo out3.txt
[ $(( $(date +%s) - start )) -lt 10 ] || fail "fifo input blocked"
[ ! -e out3.txt ] || fail "fifo input made OUTPUT"
expect_failure "device input" /dev/zero out4.txt

# A write cut short by the file-size limit (SIGXFSZ ignored, as a shell may
# leave it) fails with one line and leaves neither a part nor a wrong file.
for to in rtf pdf; do
    (trap '' XFSZ; prlimit --fsize=100 timeout 20 "$CONVERT" --to $to in.rtf short.$to >out.bin 2>err.txt)
    rc=$?; err=$(cat err.txt)
    [ "$rc" = 1 ] || fail "short write ($to): exit $rc, want 1: $err"
    [ "$(wc -l <err.txt)" = 1 ] || fail "short write ($to): stderr is not one line: $err"
    [ -z "$(ls short.$to* 2>/dev/null)" ] || fail "short write ($to): left $(ls short.$to*)"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all convert checks passed"
