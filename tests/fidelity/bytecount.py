#!/usr/bin/env python3
"""What a save keeps, read from the bytes: no RTF reader but this one.

    bytecount.py --convert BUILD/pelinor-convert [--require KEY ...] [--words N]
                 [--by-file] [--jobs N] [--work DIR] INPUT...
    bytecount.py --selftest

INPUT: RTF files or folders of them. Each is saved by pelinor-convert --to rtf,
and in the body of the original and of the copy (all of the document's group
but its header tables and \\info: the font, colour and style sheets, the list
tables, \\info, \\generator and the like) this counts

  field:WORD     each \\field by the first word of its instruction
                 (HYPERLINK, TOC, PAGEREF, MERGEFIELD, FORMCHECKBOX ...)
  shape:WORD     each shape, by the word that opens its group (\\shp, \\shpgrp,
                 the older \\do)
  frame          each positioned paragraph: one whose paragraph words place
                 it (\\posx, \\posy and their relative forms, \\absw, \\absh,
                 \\pvpg, \\phpg, \\pvmrg, \\phmrg, \\pvpara, \\phcol, \\dxfrtext ...)
  picture:KIND   each \\pict by its kind (pngblip, jpegblip, emfblip,
                 wmetafile ...; "none" where it names none), but those of a
                 \\nonshppict (the same picture again for old readers)

and prints, file by file, the counts a save changed; then the control words of
each original's body that its copy lacks, but for those of EQUIVALENT below
and those that name a style or colour the file's tables have not (\s51 with
no such style: names_nothing), with their totals (--by-file: each file's too). --selftest checks the
counting on documents of its own. --require KEY (a count's name, as above, or "saved") makes
the exit status 1 where any file's copy has another count of KEY than its
original ("saved": where a file could not be saved at all); a KEY ending in
":*" stands for every count of that sort.
"""

import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

CONVERT_TIMEOUT = 120   # seconds for one file

# The header's tables and the document's information: not the body.
HEADER = {
    'fonttbl', 'filetbl', 'colortbl', 'stylesheet', 'listtable', 'listoverridetable', 'revtbl',
    'rsidtbl', 'generator', 'info', 'xmlnstbl', 'themedata', 'colorschememapping', 'latentstyles',
    'datastore', 'mmathPr', 'pgdsctbl', 'userprops', 'defchp', 'defpap', 'protusertbl', 'passwordhash',
    'wgrffmtfilter', 'fchars', 'lchars', 'aftnsep', 'aftnsepc', 'aftncn', 'ftnsep', 'ftnsepc', 'ftncn',
}

# Paragraph words that place a paragraph (a frame).
FRAME = {
    'posx', 'posxc', 'posxi', 'posxo', 'posxl', 'posxr', 'posnegx',
    'posy', 'posyc', 'posyt', 'posyb', 'posyil', 'posyin', 'posyout', 'posnegy',
    'absw', 'absh', 'pvpg', 'phpg', 'pvmrg', 'phmrg', 'pvpara', 'phcol',
    'dxfrtext', 'dfrmtxtx', 'dfrmtxty', 'abslock', 'absnoovrlp',
}

SHAPES = {'shp', 'shpgrp', 'do'}

PICTURE_KINDS = {'pngblip', 'jpegblip', 'emfblip', 'wmetafile', 'macpict', 'pmmetafile', 'dibitmap',
                 'wbitmap', 'gifblip', 'svgblip'}

PARAGRAPH_ENDS = {'par', 'cell', 'nestcell'}

# Words our save writes in another form that says the same, with that form.
# A word here is left out of the dropped-words report.
EQUIVALENT = {
    'lin': r'\li (no right-to-left paragraph is kept, so the two are one)',
    'rin': r'\ri',
    'ul0': r'\ulnone',
    'ulnone': r'nothing: no underline is what \plain gives, before every run we write (\ulnone where a style '
              r'underlines)',
    'cb': r'\chcbpat with \highlight',
    'nosupersub': r'no \super or \sub after \plain',
    'hich': r'\f alone, but for a run with a Far-East font (\hich\af\dbch\af\loch\f)',
    'loch': r'as \hich',
    'dbch': r'as \hich',
    'af': r'as \hich',
    'ltrch': r'nothing: left to right is the default',
    'ltrpar': r'nothing: left to right is the default',
    'ltrsect': r'nothing: left to right is the default',
    'ltrrow': r'nothing: left to right is the default',
    'upr': r'the header table it wraps, written with its characters as \u (its \ud twin is what is read)',
    'ud': r'as \upr',
    'fcs': r'nothing: the associated text\'s words (\afs, \ab, \ai, \alang) are written between \rtlch and '
           r'\ltrch, where they format the complex-script text as \fcs1 says',
    'wrapdefault': r'nothing: the wrap a frame has where none is given, as its absence says (kept among a '
                   r'frame\'s words once they have begun)',
    # A row's and a cell's words that say what RTF gives where nothing is said.
    'trql': r'nothing: a row is left-aligned where neither \trqc nor \trqr says otherwise',
    'clvertalt': r'nothing: a cell\'s text is top-aligned where neither \clvertalc nor \clvertalb says otherwise',
    'cltxlrtb': r'nothing: a cell\'s text flows left to right and top to bottom where no other \cltx word says '
                r'otherwise',
    'itap': r'\itapN only where N > 1 (a nested table); \itap0 and \itap1 say what \intbl and its absence say',
    'page': r'\pagebb on the paragraph after the break (a break inside a paragraph\'s text ends the paragraph '
            r'there), as LibreOffice reads a \page',
    # Special characters, written as the characters themselves (\u8217 ...:
    # the plain text of the original and of the copy is the same).
    **{w: r'the character itself, as \u' for w in (
        'rquote', 'lquote', 'ldblquote', 'rdblquote', 'endash', 'emdash', 'bullet', 'emspace', 'enspace', 'qmspace')},
    # The document's settings whose value the writer gives itself (every
    # other setting before the first paragraph is kept as read).
    'deff': r'\deff0: the saved font table\'s own default font',
    'ansicpg': r'\ansicpg1251, every character past ASCII as \u',
    'uc': r'\uc1: one fallback character after each \u',
    'mac': r'\ansi, every character past ASCII as \u',
    'pc': r'\ansi, every character past ASCII as \u',
    'pca': r'\ansi, every character past ASCII as \u',
    # Old-style numbering is written as a list: its level in \listtable,
    # \ls and \ilvl on the paragraph, its label as \listtext.
    'pntext': r'\listtext',
    **{w: r'\listtable, \ls, \ilvl' for w in (
        'pn', 'pnlvlblt', 'pnlvlbody', 'pnlvlcont', 'pnlvl', 'pntxtb', 'pntxta', 'pnf', 'pnfs', 'pnb', 'pni',
        'pncf', 'pnstart', 'pnindent', 'pnhang', 'pnsp', 'pndec', 'pnucrm', 'pnlcrm', 'pnucltr', 'pnlcltr',
        'pnord', 'pnordt', 'pncard', 'pnprev', 'pnqc', 'pnql', 'pnqr')},
}

# Words whose parameter 0 is what \pard or \plain already gives, which our
# save writes before every paragraph and run: "\li0" after \pard says
# nothing, and is left out of the report (a word with another parameter
# counts as ever).
ZERO_IS_RESET = {'li', 'ri', 'fi', 'sb', 'sa', 'sl', 'cf', 'up', 'dn', 'expnd', 'expndtw',
                 # the switches of a run (\b0 is no bold) and its colours' automatic 0
                 'b', 'i', 'ul', 'strike', 'striked', 'caps', 'scaps', 'v', 'super', 'sub', 'ab', 'ai',
                 'outl', 'shad', 'embo', 'impr', 'protect', 'noproof', 'ulc', 'chcbpat', 'chcfpat', 'highlight',
                 # no language, size, shading or kerning
                 'lang', 'langfe', 'langnp', 'langfenp', 'alang', 'afs', 'chshdng', 'kerning'}

TOKEN = re.compile(rb'\\([a-zA-Z]{1,32})(-?\d{1,10})? ?|\\\'[0-9a-fA-F]{2}|\\(.)|([{}])|([^\\{}]+)', re.S)


# Words whose parameter names an entry of a header table: one the file's
# table has not names nothing, and is left out of the report.
STYLE_WORDS = {'s', 'cs', 'ds', 'ts'}
COLOUR_WORDS = {'cf', 'cb', 'highlight', 'chcbpat', 'chcfpat', 'ulc'}


def names_nothing(word, param, styles, colours):
    """Whether a body's word names a style or colour the header has not."""
    if param is None:
        return False
    if word in ('s', 'cs'):
        return (word, int(param)) not in styles
    return word in COLOUR_WORDS and int(param) >= colours


class Counts:
    def __init__(self):
        self.counts = collections.Counter()   # KEY -> count
        self.words = set()                    # control words of the body


def count(data):
    """The counts and the body's control words of one RTF document."""
    out = Counts()
    depth = 0
    stack = []               # per open group: (skipped, frame) as it was outside it
    skipped = 0              # depth of the header table or \info being skipped, 0 none
    table = None             # the word of that table
    styles = set()           # the styles the style sheet defines: (word, number)
    colours = 0              # the colour table's entries
    first = False            # the next word opens its group (\* may come between)
    frame = False            # the paragraph words so far place the paragraph
    text = False             # text since the last paragraph's end
    fields = []              # open fields: [depth, instruction's depth, first word, counted]
    picture = None           # the \pict being read: [depth, kind], None outside one
    alternative = 0          # depth of the \nonshppict being read, 0 none
    quiet = 0                # depth of a \pnseclvl being read (its words are its own), 0 none
    upr = 0                  # depth of a header's \upr (a table and its Unicode twin \ud), 0 none
    pos, n = 0, len(data)
    while pos < n:
        m = TOKEN.match(data, pos)
        if not m:
            pos += 1
            continue
        pos = m.end()
        word, param, symbol, brace, chunk = m.groups()
        if brace == b'{':
            depth += 1
            stack.append(frame)
            first = True
            continue
        if brace == b'}':
            if fields and fields[-1][1] == depth and not fields[-1][3]:
                fields[-1][3] = True
                out.counts['field:' + (fields[-1][2] or '(none)')] += 1
            if fields and fields[-1][0] == depth:
                if not fields[-1][3]:
                    out.counts['field:(none)'] += 1
                fields.pop()
            if picture and picture[0] == depth:
                out.counts['picture:' + (picture[1] or 'none')] += 1
                picture = None
            if alternative == depth:
                alternative = 0
            if skipped == depth:
                skipped = 0
            if quiet == depth:
                quiet = 0
            if upr == depth:
                upr = 0
            if depth == 1 and frame and text:
                out.counts['frame'] += 1   # the last paragraph, without its \\par
                text = False
            if stack:
                frame = stack.pop()
            depth = max(0, depth - 1)
            first = False
            if depth == 0:
                break   # the document's group closed: what follows is no part of it (as Word and LibreOffice read it)
            continue
        if word is not None:
            w = word.decode('ascii')
            opens, first = first, False
            if w == 'bin' and param:
                pos += max(0, int(param))
                continue
            if skipped:
                if table == 'stylesheet' and opens and w in STYLE_WORDS and param is not None:
                    styles.add((w, int(param)))
                continue
            if opens and w == 'upr' and depth == 2:
                upr = depth
            if opens and w in HEADER and (depth <= 2 or (upr and depth <= upr + 2)):
                skipped = depth
                table = w
                continue
            if quiet:
                continue
            if not (w in ZERO_IS_RESET and param is not None and int(param) == 0) and not names_nothing(
                    w, param, styles, colours):
                out.words.add(w)
            if opens and w == 'pnseclvl':
                quiet = depth   # a section's outline numbering: not the \\pn of a paragraph
            if opens:
                if w == 'field':
                    fields.append([depth, 0, None, False])
                elif w == 'fldinst' and fields and not fields[-1][1]:
                    fields[-1][1] = depth
                elif w in SHAPES:
                    out.counts['shape:' + w] += 1
                elif w == 'nonshppict' and not alternative:
                    alternative = depth
                elif w == 'pict' and not alternative and not picture:
                    picture = [depth, None]
            if picture and w in PICTURE_KINDS and not picture[1]:
                picture[1] = w
            if w in FRAME:
                frame = True
            elif w == 'pard':
                frame = False
            elif w in PARAGRAPH_ENDS:
                if frame:
                    out.counts['frame'] += 1
                text = False
            continue
        if symbol is not None:
            first = first and symbol == b'*'
            continue
        if chunk is not None:
            if not chunk.strip(b'\r\n'):
                continue   # line ends are nothing
            first = False
            if skipped == depth and table == 'colortbl':
                colours += chunk.count(b';')
            if skipped or picture:
                continue
            field = fields[-1] if fields else None
            if field and field[1] and not field[3] and field[2] is None:
                t = chunk.strip()
                if t:
                    field[2] = re.split(rb'[\s\\"]', t, 1)[0].decode('latin-1').upper() or None
            elif not (field and field[1] and not field[3]):
                text = True
            continue
        first = False   # \'hh
        text = True
    if frame and text:
        out.counts['frame'] += 1   # a last paragraph without its \par
    return out


SELFTEST = [
    # (what it shows, RTF, the counts expected)
    ('a field by its instruction\'s first word, split over groups',
     rb'{\rtf1{\field{\*\fldinst {\b }{ HYPERLINK "x"}}{\fldrslt a}}'
     rb'{\field{\*\fldinst{\fs20  MERGEFIELD}{ name}}{\fldrslt b}}}',
     {'field:HYPERLINK': 1, 'field:MERGEFIELD': 1}),
    ('a field inside another\'s instruction', rb'{\rtf1{\field{\*\fldinst IF {\field{\*\fldinst PAGE}} = 1}{\fldrslt x}}}',
     {'field:IF': 1, 'field:PAGE': 1}),
    ('a field without an instruction', rb'{\rtf1{\field{\fldrslt x}}}', {'field:(none)': 1}),
    ('nothing of the header tables and \\info',
     rb'{\rtf1{\stylesheet{\s1\posx100 Framed;}}{\info{\title{\field{\*\fldinst TITLE}}}}x\par}', {}),
    ('shapes by their word; pictures by kind, not again in \\nonshppict',
     rb'{\rtf1{\shp{\*\shpinst{\sp{\sn pib}{\sv {\pict\pngblip 00}}}}}{\*\do\dobxpage}'
     rb'{\*\shppict{\pict\jpegblip\picw1 ff}}{\nonshppict{\pict\wmetafile8 00}}{\pict 00}}',
     {'shape:shp': 1, 'shape:do': 1, 'picture:pngblip': 1, 'picture:jpegblip': 1, 'picture:none': 1}),
    ('a positioned paragraph each, until \\pard; the last without its \\par',
     rb'{\rtf1\pard\posx100\absw2000 a\par b\par\pard c\par\pard\phmrg\posyc d}', {'frame': 3}),
    ('nothing after the document\'s group closes', rb'{\rtf1 a\par}{\shp{\*\shpinst}}\pard\posx1 b\par}', {}),
    ('\\bin data is no token', rb'{\rtf1{\*\shppict{\pict\bin4 {\}x}}}', {'picture:none': 1}),
]


# (what it shows, RTF, the body's words expected)
SELFTEST_WORDS = [
    ('a style or colour the header has not names nothing; one it has counts',
     rb'{\rtf1{\colortbl;\red255\green0\blue0;}{\stylesheet{\s0 N;}{\*\cs3 C;}}'
     rb'\pard\s0\s9\plain\cs3\cs4\cf1\cf2\ulc7 x}',
     {'pard', 's', 'plain', 'cs', 'cf'}),
    ('a character style is a \cs entry of the sheet', rb'{\rtf1{\stylesheet{\s3 N;}}\cs3 x}', set()),
    ('with no tables, every number names nothing', rb'{\rtf1\s1\cs2\cf1\highlight3 x}', set()),
]


def selftest():
    wrong = 0
    for what, rtf, expected in SELFTEST:
        got = dict(count(rtf).counts)
        if got != expected:
            print('WRONG: %s: %s, expected %s' % (what, got, expected))
            wrong += 1
    for what, rtf, expected in SELFTEST_WORDS:
        got = count(rtf).words - {'rtf'}
        if got != expected:
            print('WRONG: %s: %s, expected %s' % (what, sorted(got), sorted(expected)))
            wrong += 1
    cases = len(SELFTEST) + len(SELFTEST_WORDS)
    print('byte count self-test: %d of %d cases right' % (cases - wrong, cases))
    return 1 if wrong else 0


def inputs(paths):
    """(path, name) of each RTF file given or under a folder given; the name
    is the path from the folder's parent."""
    files = []
    for p in paths:
        if os.path.isdir(p):
            root = os.path.dirname(os.path.abspath(p))
            for d, _, names in sorted(os.walk(p)):
                files += [(os.path.join(d, x), os.path.relpath(os.path.join(os.path.abspath(d), x), root))
                          for x in sorted(names) if x.lower().endswith('.rtf')]
        elif os.path.isfile(p):
            files.append((p, os.path.basename(p)))
    return files


def save(convert, path, work, index):
    """Our saved copy of `path`, or None where the save failed."""
    out = os.path.join(work, '%04d.rtf' % index)
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    try:
        r = subprocess.run([convert, '--to', 'rtf', path, out], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=CONVERT_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode != 0 or not os.path.exists(out):
        return None
    with open(out, 'rb') as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--convert')
    ap.add_argument('--selftest', action='store_true')
    ap.add_argument('--by-file', action='store_true', help="each file's dropped words too")
    ap.add_argument('--require', action='append', default=[])
    ap.add_argument('--words', type=int, default=40, help='dropped words listed, most files first')
    ap.add_argument('--jobs', type=int, default=8)
    ap.add_argument('--work')
    ap.add_argument('inputs', nargs='*')
    args = ap.parse_args()
    if args.selftest:
        return selftest()
    if not args.convert or not args.inputs:
        ap.error('--convert and at least one INPUT are needed')

    rtf = []
    for f, name in inputs(args.inputs):
        with open(f, 'rb') as fh:
            if fh.read(5).startswith(b'{\\rtf'):   # the rest is read as plain text
                rtf.append((f, name))
    work = args.work or tempfile.mkdtemp(prefix='bytecount-')
    os.makedirs(work, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        copies = list(pool.map(lambda ia: save(args.convert, ia[1][0], work, ia[0]), enumerate(rtf)))

    totals_orig, totals_copy = collections.Counter(), collections.Counter()
    differing = collections.Counter()     # KEY -> files whose copy has another count
    having = collections.Counter()        # KEY -> files whose original has it
    dropped = collections.Counter()       # word -> files whose copy lacks it
    unsaved = []
    lines = []
    equivalent = collections.Counter()    # word -> files whose copy lacks it, written otherwise
    by_file = []
    for (path, name), copy in zip(rtf, copies):
        with open(path, 'rb') as fh:
            orig = count(fh.read())
        if copy is None:
            unsaved.append(name)
            continue
        ours = count(copy)
        keys = sorted(set(orig.counts) | set(ours.counts))
        changed = []
        for k in keys:
            a, b = orig.counts.get(k, 0), ours.counts.get(k, 0)
            totals_orig[k] += a
            totals_copy[k] += b
            if a:
                having[k] += 1
            if a != b:
                differing[k] += 1
                changed.append('%s %d -> %d' % (k, a, b))
        if changed:
            lines.append('- %s: %s' % (name, ', '.join(changed)))
        lacking = sorted(orig.words - ours.words)
        for w in lacking:
            (equivalent if w in EQUIVALENT else dropped)[w] += 1
        lacking = [w for w in lacking if w not in EQUIVALENT]
        if lacking:
            by_file.append('- %s: %s' % (name, ' '.join('\\' + w for w in lacking)))

    print('# What a save keeps, counted in the bytes: %d RTF documents, %d saved' % (len(rtf), len(rtf) - len(unsaved)))
    if unsaved:
        print('not saved: ' + ', '.join(unsaved))
    print()
    print('| count | files with it | in originals | in copies | files changed |')
    print('|---|---|---|---|---|')
    for k in sorted(set(totals_orig) | set(totals_copy)):
        print('| %s | %d | %d | %d | %d |' % (k, having[k], totals_orig[k], totals_copy[k], differing[k]))
    print()
    print('## Counts a save changed, file by file (%d files)' % len(lines))
    for line in lines:
        print(line)
    print()
    print('## Control words of an original body its copy lacks: %d words, %d absences '
          '(words in files; those written in an equivalent form left out)' % (len(dropped), sum(dropped.values())))
    for w, c in sorted(dropped.items(), key=lambda x: (-x[1], x[0]))[:args.words]:
        print('- \\%s: %d files' % (w, c))
    if len(dropped) > args.words:
        print('- ... and %d more' % (len(dropped) - args.words))
    if args.by_file:
        print()
        print('### By file (%d files)' % len(by_file))
        for line in by_file:
            print(line)
    print()
    print('Left out, as written in an equivalent form: ' + ', '.join(
        '\\%s %d' % (w, c) for w, c in sorted(equivalent.items(), key=lambda x: (-x[1], x[0]))))

    status = 0
    for key in args.require:
        if key == 'saved':
            bad = len(unsaved)
        elif key.endswith(':*'):
            bad = sum(c for k, c in differing.items() if k.startswith(key[:-1]))
        else:
            bad = differing[key]
        if bad:
            print('FAIL: %s differs in %d files (required equal)' % (key, bad))
            status = 1
    return status


if __name__ == '__main__':
    sys.exit(main())
