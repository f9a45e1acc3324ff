#!/bin/bash
# What pelinor-convert writes reads in LibreOffice as the same text as the
# document it came from: each source below and our RTF of it go through
# soffice's text export in one run, and the two texts must agree (and hold the
# Cyrillic words we put in). Skipped (77) where soffice is not installed.
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
CONVERT="$BUILD/pelinor-convert"
command -v soffice >/dev/null || { echo "soffice not installed"; exit 77; }
[ -x "$CONVERT" ] || { echo "no $CONVERT"; exit 1; }
export QT_QPA_PLATFORM=offscreen

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/src" "$WORK/ours" "$WORK/txt"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Sources: name, then RTF. Cyrillic is given both as \'hh under \fcharset204
# and as \u with fallbacks.
cat >"$WORK/src/cyrillic.rtf" <<'EOF'
{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fswiss\fcharset204 Arial;}{\f1\froman\fcharset204 Times New Roman;}}
\pard\f0\fs24 \'cf\'f0\'e8\'e2\'e5\'f2, \'ec\'e8\'f0! \u1025\'a8\u1078\'e6\u1080\'ea \par
\pard\qc\f1 \u8222?\u1062\'d6\u1080\'e8\u1090\'f2\u1072\'e0\u1090\'f2\u1072\'e0\u8220? \u8212\'97 \u8364\'88 \u20013? \u-10179?\u-8704?\par
\pard tab\tab after{\b  bold \'e6\'e8\'f0\'ed\'fb\'e9}{\i  \'ea\'f3\'f0\'f1\'e8\'e2}
}
EOF
cat >"$WORK/src/formats.rtf" <<'EOF'
{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fswiss\fcharset204 Arial;}{\f1\fmodern\fcharset204 Courier New;}}
{\colortbl;\red255\green0\blue0;\red0\green0\blue255;\red255\green255\blue0;}
\pard\li720\ri360\fi-360\sb120\sa240\f0\fs20 {\b bold} {\i italic} {\ul under} {\uld dotted} {\strike struck} {\cf1 red} {\highlight3 marked} x{\super 2} H{\sub 2}O\par
\pard\qr {\f1\fs28 \'ec\'ee\'ed\'ee\'f8\'e8\'f0\'e8\'ed\'ed\'fb\'e9} \{braces\} back\\slash\par
\pard\qj \'ee\'e1\'fb\'f7\'ed\'fb\'e9 \'f2\'e5\'ea\'f1\'f2 {\field{\*\fldinst HYPERLINK "https://example.org/"}{\fldrslt \'f1\'f1\'fb\'eb\'ea\'e0}} end}
EOF
cat >"$WORK/src/list.rtf" <<'EOF'
{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fswiss\fcharset204 Arial;}}
{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23\leveljc0\levelfollow0\levelstartat1{\leveltext\'01\u8226 ?;}{\levelnumbers;}\fi-360\li720}\listid1}
{\list\listtemplateid2{\listlevel\levelnfc0\leveljc0\levelfollow0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid2}}
{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}{\listoverride\listid2\listoverridecount0\ls2}}
\pard\f0 \'d1\'ef\'e8\'f1\'ee\'ea:\par
\pard\ls1\ilvl0\fi-360\li720 {\listtext\u8226 ?\tab}\'ff\'e1\'eb\'ee\'ea\'ee\par
\pard\ls1\ilvl0\fi-360\li720 {\listtext\u8226 ?\tab}\'e3\'f0\'f3\'f8\'e0\par
\pard\ls2\ilvl0\fi-360\li720 {\listtext 1.\tab}\'ee\'e4\'e8\'ed\par
\pard\ls2\ilvl0\fi-360\li720 {\listtext 2.\tab}\'e4\'e2\'e0\par
\pard \'ea\'ee\'ed\'e5\'f6}
EOF
cat >"$WORK/src/table.rtf" <<'EOF'
{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fswiss\fcharset204 Arial;}}
\pard\f0 \'d2\'e0\'e1\'eb\'e8\'f6\'e0:\par
\trowd\trgaph108\cellx3000\cellx6000\cellx9000
\pard\intbl \'e3\'ee\'f0\'ee\'e4\cell \'ed\'e0\'f1\'e5\'eb\'e5\'ed\'e8\'e5\cell \'e3\'ee\'e4\cell\row
\trowd\trgaph108\cellx3000\cellx6000\cellx9000
\pard\intbl \'cc\'ee\'f1\'ea\'e2\'e0\cell 13 000 000\cell 1147\cell\row
\trowd\trgaph108\clmgf\cellx3000\clmrg\cellx6000\cellx9000
\pard\intbl \'ee\'e1\'fa\'e5\'e4\'e8\'ed\'e5\'ed\'ee\cell\pard\intbl\cell \'e4\'e0\cell\row
\pard \'ef\'ee\'f1\'eb\'e5}
EOF

# The Cyrillic each export must hold, one word per source.
declare -A word=([cyrillic]="Привет" [formats]="моноширинный" [list]="яблоко" [table]="Москва")

for f in "$WORK"/src/*.rtf; do
    name=$(basename "$f" .rtf)
    cp "$f" "$WORK/ours/$name.orig.rtf"
    if ! "$CONVERT" "$f" "$WORK/ours/$name.ours.rtf" 2>"$WORK/err"; then
        fail "$name: pelinor-convert: $(cat "$WORK/err")"
    fi
done

# One soffice run for every file; a private profile so no user's settings or lock interfere.
timeout 120 soffice --headless --norestore "-env:UserInstallation=file://$WORK/profile" \
    --convert-to 'txt:Text (encoded):UTF8' --outdir "$WORK/txt" "$WORK"/ours/*.rtf >"$WORK/soffice.log" 2>&1 \
    || { cat "$WORK/soffice.log"; fail "soffice failed"; }

for f in "$WORK"/src/*.rtf; do
    name=$(basename "$f" .rtf)
    orig="$WORK/txt/$name.orig.txt" ours="$WORK/txt/$name.ours.txt"
    [ -s "$ours" ] || { fail "$name: LibreOffice gave no text for our RTF"; continue; }
    if ! diff <(sed '1s/^\xef\xbb\xbf//' "$orig") <(sed '1s/^\xef\xbb\xbf//' "$ours") >"$WORK/diff"; then
        fail "$name: LibreOffice reads our RTF differently from the source:"
        cat "$WORK/diff"
    fi
    grep -q "${word[$name]}" "$ours" || fail "$name: '${word[$name]}' missing from LibreOffice's text"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "LibreOffice reads what we write as the same text"
