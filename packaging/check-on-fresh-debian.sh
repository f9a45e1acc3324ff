#!/bin/bash
# Installs a pelinor .deb into a freshly bootstrapped Debian 12 (a chroot made
# by mmdebstrap from the Debian mirror), so that only the dependencies the
# package declares are there; runs both programs and removes the package.
# Needs root, mmdebstrap and the network; takes about a minute. Not part of
# the test suite, which runs on the build machine itself.
#   packaging/check-on-fresh-debian.sh build/pelinor_6.0_amd64.deb
set -u
DEB=$(realpath "${1:?pelinor .deb}")
[ "$(id -u)" = 0 ] || { echo "needs root"; exit 77; }
command -v mmdebstrap >/dev/null || { echo "needs mmdebstrap (apt-get install mmdebstrap)"; exit 77; }

ROOT=$(mktemp -d)
cleanup() {
    umount "$ROOT/dev" "$ROOT/proc" 2>/dev/null
    if mountpoint -q "$ROOT/dev" || mountpoint -q "$ROOT/proc"; then
        echo "left $ROOT in place: still mounted"
    else
        rm -rf --one-file-system "$ROOT"
    fi
}
trap cleanup EXIT

mmdebstrap --quiet --variant=apt --mode=root bookworm "$ROOT" || exit 1
mkdir -p "$ROOT/root/pkg" && cp "$DEB" "$ROOT/root/pkg/"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
mount -t proc proc "$ROOT/proc" && mount --bind /dev "$ROOT/dev" || exit 1

chroot "$ROOT" /bin/bash -s "$(basename "$DEB")" <<'EOF'
set -u
fail() { echo "FAIL: $*"; exit 1; }
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq && apt-get install -y -qq --no-install-recommends "/root/pkg/$1" >/tmp/apt.log 2>&1 \
    || { cat /tmp/apt.log; fail "apt-get install"; }
cd /tmp
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '%s' '{\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 Arial;}}\f0 \b \'"'"'cf\'"'"'f0\'"'"'e8\'"'"'e2\'"'"'e5\'"'"'f2\b0 , world\par}' >in.rtf
pelinor-convert in.rtf out.txt && [ "$(cat out.txt)" = "Привет, world" ] || fail "pelinor-convert to text"
pelinor-convert in.rtf out.pdf && [ -s out.pdf ] || fail "pelinor-convert to pdf"
pelinor >editor.log 2>&1 &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || fail "pelinor exited at once: $(cat editor.log)"
kill "$pid"; wait "$pid" 2>/dev/null
apt-get purge -y -qq pelinor >/dev/null 2>&1 || fail "apt-get purge"
[ ! -e /usr/bin/pelinor ] && [ ! -e /usr/share/applications/pelinor.desktop ] || fail "files left behind"
echo "pelinor installs, runs and removes cleanly on a fresh Debian 12"
EOF
