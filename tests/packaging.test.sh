#!/bin/bash
# The Debian package as a user meets it: `cpack -G DEB` builds it from the
# build folder, its desktop entry and AppStream file validate, every library
# the two programs link against is a declared dependency, apt installs it,
# the installed programs run, and removing it leaves none of its files behind.
# Installs into the real system, so it needs root; it removes the package (and
# anything apt pulled in for it) again on every way out.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
. "$(dirname "$0")/skip.sh"

[ "$(id -u)" = 0 ] || skip_or_fail "installs a package, needs root"
command -v dpkg >/dev/null && command -v apt-get >/dev/null || skip_or_fail "no dpkg/apt-get"
if dpkg-query -W -f='${Status}' pelinor 2>/dev/null | grep -q 'install ok installed'; then
    skip_or_fail "a pelinor package is already installed here; not touching it"
fi
for tool in cpack desktop-file-validate appstreamcli dpkg-shlibdeps readelf; do
    command -v $tool >/dev/null || { echo "FAIL: $tool missing (scripts/install-deps installs it)"; exit 1; }
done

WORK=$(mktemp -d)
installed=0
app_pid=
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
installed_packages >"$WORK/before"

cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    if [ "$installed" = 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq pelinor >/dev/null 2>&1 || dpkg --purge pelinor >/dev/null 2>&1
        # Whatever apt installed for the package goes too, and nothing else.
        local extra
        extra=$(installed_packages | comm -13 "$WORK/before" -)
        [ -n "$extra" ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $extra >/dev/null 2>&1
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Build the package into a folder of our own, leaving the build folder clean.
(cd "$BUILD" && timeout 60 cpack -G DEB -B "$WORK/pkg") >"$WORK/cpack.log" 2>&1 || {
    cat "$WORK/cpack.log"; echo "FAIL: cpack"; exit 1; }
shopt -s nullglob
debs=("$WORK"/pkg/pelinor_*.deb)
[ ${#debs[@]} = 1 ] || { echo "FAIL: want one pelinor_*.deb, got: ${debs[*]}"; exit 1; }
DEB=${debs[0]}
[ "$(dpkg-deb -f "$DEB" Package)" = pelinor ] || fail "package name: $(dpkg-deb -f "$DEB" Package)"
[ "$(dpkg-deb -f "$DEB" Section)" = editors ] || fail "section: $(dpkg-deb -f "$DEB" Section)"
dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort >"$WORK/files"

# Desktop entry and AppStream file, as unpacked from the package.
mkdir "$WORK/root" && dpkg-deb -x "$DEB" "$WORK/root"
desktop=$WORK/root/usr/share/applications/pelinor.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
for line in 'Name=Pelinor' 'Name[ru]=Pelinor' 'GenericName[ru]=Текстовый редактор' \
            'Exec=pelinor' 'Icon=pelinor'; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
done
# The program takes no file arguments: nothing may offer it for opening files.
grep -q '^MimeType=' "$desktop" && fail "desktop entry lists MIME types, but pelinor opens no file it is given"
grep -q '<mediatype>' "$WORK/root/usr/share/metainfo/org.pelinor.Pelinor.metainfo.xml" 2>/dev/null \
    && fail "AppStream file provides media types, but pelinor opens no file it is given"
[ "$(dpkg-deb -f "$DEB" Recommends)" = qt6-translations-l10n ] \
    || fail "Recommends: '$(dpkg-deb -f "$DEB" Recommends)', want qt6-translations-l10n (the dialogs' translations)"
# validate-tree also checks that the metainfo's launchable is in the tree.
out=$(appstreamcli validate-tree --no-net --strict "$WORK/root" 2>&1) || fail "appstreamcli: $out"
png=$WORK/root/usr/share/icons/hicolor/32x32/apps/pelinor.png
[ "$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | tr -s ' ')" = " 0 0 0 32 0 0 0 32" ] || fail "32x32 icon is not a 32 by 32 PNG"
grep -q '<svg' "$WORK/root/usr/share/icons/hicolor/scalable/apps/pelinor.svg" 2>/dev/null || fail "scalable icon missing"

# Every library the programs need must come from a declared dependency, or a
# fresh system would install the package and then fail to start it.
depends=" $(dpkg-deb -f "$DEB" Depends | sed 's/([^)]*)//g; s/[,|]/ /g' | tr -s ' ') "
owner() {   # the package that ships a library path (either side of the /usr merge)
    local p pkg
    for p in "$1" "/usr$1" "${1#/usr}" "$(realpath "$1")"; do
        pkg=$(dpkg -S "$p" 2>/dev/null | head -1 | cut -d: -f1)
        [ -n "$pkg" ] && { echo "$pkg"; return; }
    done
}
for bin in pelinor pelinor-convert; do
    for lib in $(readelf -d "$WORK/root/usr/bin/$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64|x86_64|64bit/ { print $NF; exit }')
        [ -n "$path" ] || path=$(ldconfig -p | awk -v l="$lib" '$1 == l { print $NF; exit }')
        pkg=$(owner "$path")
        [ -n "$pkg" ] || { fail "$bin: no package ships $lib ($path)"; continue; }
        case "$depends" in *" $pkg "*) ;; *) fail "$bin needs $lib from $pkg, not in Depends:$depends" ;; esac
    done
done

# Install as a user would, with apt resolving the dependencies.
installed=1
DEBIAN_FRONTEND=noninteractive timeout 60 apt-get install -y -qq --no-install-recommends "$DEB" >"$WORK/apt.log" 2>&1 || {
    cat "$WORK/apt.log"; echo "FAIL: apt-get install"; exit 1; }
while read -r f; do [ -e "$f" ] || fail "not installed: $f"; done <"$WORK/files"
[ -x /usr/bin/pelinor ] && [ -x /usr/bin/pelinor-convert ] || fail "programs not in /usr/bin"
out=$(desktop-file-validate /usr/share/applications/pelinor.desktop 2>&1) || fail "installed desktop entry: $out"
exec_bin=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' /usr/share/applications/pelinor.desktop)
[ "$(command -v "$exec_bin")" = /usr/bin/pelinor ] || fail "Exec=$exec_bin does not start /usr/bin/pelinor"

# The installed programs run: the converter turns a Cyrillic RTF into text,
# the editor starts and keeps running until it is stopped.
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$WORK/xdg
unset DISPLAY WAYLAND_DISPLAY
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$WORK" || exit 1
printf '%s' '{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fcharset204 Arial;}}\f0 \b \'"'"'cf\'"'"'f0\'"'"'e8\'"'"'e2\'"'"'e5\'"'"'f2\b0 , world\par}' >in.rtf
timeout 20 /usr/bin/pelinor-convert in.rtf out.txt 2>convert.err || fail "installed pelinor-convert: $(cat convert.err)"
[ "$(cat out.txt 2>/dev/null)" = "Привет, world" ] || fail "installed pelinor-convert wrote: $(cat out.txt 2>/dev/null)"
/usr/bin/pelinor >editor.log 2>&1 &
app_pid=$!
sleep 2
if kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid"; wait "$app_pid" 2>/dev/null
else
    wait "$app_pid"; fail "installed pelinor exited at once ($?): $(cat editor.log)"
fi
app_pid=
cd /

# Removal leaves none of the package's files and no trace in dpkg.
DEBIAN_FRONTEND=noninteractive timeout 60 apt-get purge -y -qq pelinor >"$WORK/apt.log" 2>&1 || {
    cat "$WORK/apt.log"; fail "apt-get purge"; }
while read -r f; do [ ! -e "$f" ] || fail "left behind: $f"; done <"$WORK/files"
dpkg-query -W -f='${db:Status-Abbrev}' pelinor 2>/dev/null | grep -q '^i' && fail "dpkg still lists pelinor installed"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all packaging checks passed"
