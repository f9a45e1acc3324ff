#!/bin/bash
# pelinor-convert as a user meets it: formats by option and by extension,
# standard output, exit codes, one line of error, no partial output, and
# inputs that are not files refused at once.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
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

# opens_as_the_editor LABEL INPUT: the last failure was the editor's Open
# refusing INPUT, in the editor's words.
opens_as_the_editor() {
    [ "$err" = "pelinor-convert: Cannot open file $2" ] || fail "$1: not the editor's text: $err"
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

# PDF: printed on the offscreen platform, with the fonts install-deps installs.
run in.rtf out.pdf
[ "$rc" = 0 ] && [ -z "$err" ] || fail "pdf: exit $rc: $err"
head -c 5 out.pdf | grep -q '%PDF-' || fail "pdf output is not a PDF"
expect_failure "pdf to stdout" --to pdf in.rtf -

# Errors: one line, exit 1, OUTPUT untouched.
echo old >keep.txt
expect_failure "missing input" no-such-file.rtf keep.txt
opens_as_the_editor "missing input" no-such-file.rtf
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
opens_as_the_editor "directory input" adir
[ ! -e out2.txt ] || fail "directory input made OUTPUT"
mkfifo afifo
start=$(date +%s)
expect_failure "fifo input" afifo out3.txt
opens_as_the_editor "fifo input" afifo
[ $(( $(date +%s) - start )) -lt 10 ] || fail "fifo input blocked"
[ ! -e out3.txt ] || fail "fifo input made OUTPUT"
expect_failure "device input" /dev/zero out4.txt
opens_as_the_editor "device input" /dev/zero

# A write that gets only part of the way (a file size limit; a full disk)
# comes back as a short count without an error. Every format must then fail
# with one line and leave the old OUTPUT byte for byte. big.rtf converts to
# over 200 KB in each format, small.rtf to 5-40 KB: most of its outputs fit in
# the 16 KB a buffered Qt file keeps before it writes, whose short write would
# come only at commit() and go unseen there.
lines() {   # lines N: an RTF document of N short paragraphs
    for i in $(seq "$1"); do printf 'line %d of a short document\\par\n' "$i"; done \
        | { printf '{\\rtf1\\ansi '; cat; printf '}'; }
}
lines 20000 >big.rtf
lines 200 >small.rtf
formats="txt rtf html pdf"
for f in $formats; do
    run --to "$f" big.rtf "full.$f"
    [ "$rc" = 0 ] && [ "$(stat -c %s "full.$f")" -gt 204800 ] || fail "$f: big.rtf makes no output over 200 KB: $err"
    run --to "$f" small.rtf "full.$f"
    [ "$rc" = 0 ] && [ "$(stat -c %s "full.$f")" -gt 5120 ] || fail "$f: small.rtf makes no output over 5 KB: $err"
    printf 'the old %s output\n' "$f" >"old.$f"
    cp "old.$f" "saved.$f"
done
# short_writes LABEL DIR INPUT [PREP]: converts INPUT into DIR/old.FORMAT (and
# to standard output redirected into DIR) in a subshell that first runs PREP.
short_writes() {
    local label=$1 dir=$2 input=$3 prep=${4:-:} f
    for f in $formats; do
        [ "$dir" = . ] || cp "saved.$f" "$dir/old.$f"
        (eval "$prep"; exec timeout 60 "$CONVERT" --to "$f" "$input" "$dir/old.$f") >out.bin 2>err.txt
        rc=$?; err=$(cat err.txt)
        [ "$rc" = 1 ] || fail "$label, $f: exit $rc, want 1"
        [ "$(wc -l <err.txt)" = 1 ] || fail "$label, $f: stderr is not one line: $err"
        cmp -s "$dir/old.$f" "saved.$f" || fail "$label, $f: the old OUTPUT changed ($(stat -c %s "$dir/old.$f") bytes)"
        ls -a "$dir" | grep -q "^old\.$f." && fail "$label, $f: a temporary file was left behind"
    done
    (eval "$prep"; exec timeout 60 "$CONVERT" --to txt "$input" - >"$dir/stdout.txt") 2>err.txt
    rc=$?; err=$(cat err.txt)
    [ "$rc" = 1 ] && [ "$(wc -l <err.txt)" = 1 ] || fail "$label, standard output: exit $rc: $err"
    rm -f "$dir/stdout.txt"
}
# ulimit -f counts 1024-byte blocks. SIGXFSZ ignored, as a shell may hand it
# down, and at its default (which would kill a program that does not ignore it).
short_writes "size limit, SIGXFSZ ignored" . big.rtf "trap '' XFSZ; ulimit -f 100"
short_writes "size limit" . big.rtf "ulimit -f 100"
short_writes "small size limit" . small.rtf "trap '' XFSZ; ulimit -f 4"
# A full tmpfs, mounted in a mount namespace of our own so that nothing of it
# outlives the test; skipped where we may not mount one (and so under CI a
# failure: CI runs as root).
skipped=""
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    mkdir disk
    export -f short_writes fail
    export CONVERT formats
    # The full-disk checks run inside the namespace; their failures come back as lines.
    unshare -m bash -c '
        failures=0
        fail() { echo "FAIL: $*"; }
        mount -t tmpfs -o size=256k tmpfs disk || { echo "FAIL: cannot mount a tmpfs"; exit 0; }
        # Some 40 KB left: each output of big.rtf gets part of the way.
        dd if=/dev/zero of=disk/filler bs=4k count=50 2>/dev/null
        short_writes "full disk" disk big.rtf
        # Some 4 KB left, for small.rtf.
        dd if=/dev/zero of=disk/filler2 bs=4k count=9 2>/dev/null
        [ "$(df -k --output=avail disk | tail -1)" -le 4 ] || echo "FAIL: full disk: more than 4 KB left"
        short_writes "nearly full disk" disk small.rtf
        umount disk' >disk.log 2>&1
    cat disk.log
    failures=$((failures + $(grep -c '^FAIL' disk.log)))
else
    skipped="full disk: mounting a tmpfs needs root and unshare -m"
fi

# A device or a pipe named as OUTPUT is written to, never replaced by a
# plain file (as root, a rename over /dev/null would succeed).
mkfifo outfifo
timeout 20 cat outfifo >fromfifo &
reader=$!
run --to txt in.rtf outfifo
wait "$reader"
[ "$rc" = 0 ] && [ -p outfifo ] && [ -s fromfifo ] || fail "fifo output: exit $rc, $(stat -c %F outfifo): $err"
rm -f fromfifo
expect_failure "fifo output nobody reads" --to txt in.rtf outfifo
[ -p outfifo ] || fail "fifo output nobody reads: replaced by a $(stat -c %F outfifo)"
if [ "$(id -u)" = 0 ]; then
    mknod nulldev c 1 3
    run --to rtf in.rtf nulldev
    [ "$rc" = 0 ] && [ -c nulldev ] || fail "device output: exit $rc, $(stat -c %F nulldev): $err"
fi

# A name of one of the converter's own descriptors (a standard stream named
# /dev/stdout, /dev/fd/N, /proc/self/fd/N, or a link to one) is written as
# that stream: at its end where it was opened for appending, at its offset
# otherwise, and never replaced by a new file (which would lose the log's
# earlier lines and leave the shell writing into a file nobody can see).
ln -s /dev/stdout link-to-stdout
for alias in /dev/stdout /proc/self/fd/1 /dev/fd/1 link-to-stdout /dev/stderr; do
    echo "earlier line" >log.txt
    inode=$(stat -c %i log.txt)
    case "$alias" in
        /dev/stderr) timeout 20 "$CONVERT" --to txt in.rtf "$alias" 2>>log.txt >out.bin; rc=$? ;;
        *) timeout 20 "$CONVERT" --to txt in.rtf "$alias" >>log.txt 2>err.txt; rc=$? ;;
    esac
    [ "$rc" = 0 ] && [ "$(cat log.txt)" = "earlier line"$'\n'"$want_txt" ] \
        || fail "$alias appended to: exit $rc, log: $(cat log.txt)"
    [ "$(stat -c %i log.txt)" = "$inode" ] || fail "$alias appended to: the log was replaced by a new file"
done
{ echo first; timeout 20 "$CONVERT" --to txt in.rtf /dev/stdout; echo last; } >log.txt 2>err.txt
[ "$(cat log.txt)" = "first"$'\n'"$want_txt"$'\n'"last" ] || fail "/dev/stdout at the stream's offset: $(cat log.txt)"
expect_failure "/dev/stdin read-only" --to txt in.rtf /dev/stdin <in.rtf
head -c 6 in.rtf | grep -q '^{\\rtf1' || fail "/dev/stdin: the input was replaced"

# A reader that goes away early (head) ends the converter with one line and
# exit 1, not a signal: SIGPIPE at its default, as most shells hand it down.
for output in - /dev/stdout; do
    env --default-signal=PIPE timeout 20 "$CONVERT" --to txt big.rtf "$output" 2>err.txt | head -c 10 >/dev/null
    rc=${PIPESTATUS[0]}; err=$(cat err.txt)
    [ "$rc" = 1 ] && [ "$(wc -l <err.txt)" = 1 ] || fail "reader gone, $output: exit $rc, stderr: $err"
    case "$err" in pelinor-convert:\ *Broken\ pipe) ;; *) fail "reader gone, $output: $err" ;; esac
done
timeout 20 head -c 10 outfifo >/dev/null &
reader=$!
env --default-signal=PIPE timeout 20 "$CONVERT" --to txt big.rtf outfifo 2>err.txt
rc=$?; wait "$reader"
[ "$rc" = 1 ] && [ "$(wc -l <err.txt)" = 1 ] || fail "fifo reader gone: exit $rc, stderr: $(cat err.txt)"

# As root, a save keeps the target's mode (a read-only file stays read-only,
# though root may write it) and its owner and group, as the editor's does.
if [ "$(id -u)" = 0 ]; then
    for wanted in 444:0:0 444:65534:65534 640:65534:0 4750:65534:65534 600:0:65534; do
        IFS=: read -r mode owner group <<<"$wanted"
        echo old >kept.txt
        chown "$owner:$group" kept.txt && chmod "$mode" kept.txt
        run --to txt in.rtf kept.txt
        [ "$rc" = 0 ] && [ "$(cat kept.txt)" = "$want_txt" ] || fail "mode $wanted: exit $rc: $err"
        [ "$(stat -c %a:%u:%g kept.txt)" = "$wanted" ] || fail "mode $wanted: became $(stat -c %a:%u:%g kept.txt)"
    done
else
    skipped="${skipped:+$skipped; }mode and owner as root: needs root"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
if [ -n "$skipped" ]; then
    . "$HERE/skip.sh"
    skip_or_fail "$skipped (every other convert check passed)"
fi
echo "all convert checks passed"
