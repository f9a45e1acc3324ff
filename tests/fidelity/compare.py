#!/usr/bin/env python3
"""Compares what LibreOffice read from an original document with what it read
from a copy saved by another program, construct by construct.

    compare.py ORIGINAL.fodt COPY.fodt [--plain]    prints the differences
    (--plain: the original was a plain-text file, which names no font)

Paragraphs are paired by their text (difflib), characters inside a pair too, so
a lost or changed paragraph costs that paragraph only. Text that names no font
or size in the original shows in the editor's base font and is saved with it:
that is counted as kept.
"""

import difflib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fodt  # noqa: E402

# The editor's base font (src/platform/richedit.cpp): what text that names no
# font or size shows in, and so what our save writes for it.
BASE_FONT = 'MS Sans Serif'
BASE_SIZE = 8.0

TOLERANCE_PT = 1.0        # indents, picture sizes: rounding through twips and inches
TOLERANCE_SHARE = 0.01    # relative column widths

CHAR_KEYS = ['char.' + k for k in fodt.CHAR_KEYS]
PARA_KEYS = ['para.style', 'para.align', 'para.indent', 'para.pagebreak', 'para.shading', 'para.border',
             'list.level', 'list.label']
TABLE_KEYS = ['table.rows', 'table.grid', 'table.spans', 'table.widths']
OTHER_KEYS = ['picture.count', 'picture.size', 'header', 'footer', 'footnote', 'endnote']
# Every construct, in the order the report lists them.
KEYS = ['text', 'empty'] + CHAR_KEYS + PARA_KEYS + TABLE_KEYS + OTHER_KEYS


def snippet(text, n=40):
    # Whitespace other than a plain space shows as an escape, so that a
    # difference in it can be seen.
    cut = text if len(text) <= n else text[:n - 1] + '…'
    return ''.join(c if c == ' ' or not c.isspace() and c.isprintable() else '\\u%04x' % ord(c) for c in cut)


class Result:
    """Counts per construct: units (paragraphs, tables, pictures, documents)
    where it applies and where it was kept; and the differences, in order."""

    def __init__(self):
        self.total = {k: 0 for k in KEYS}
        self.kept = {k: 0 for k in KEYS}
        self.differences = []

    def count(self, key, kept, where=None, what=None):
        self.total[key] += 1
        if kept:
            self.kept[key] += 1
        elif what is not None:
            self.differences.append('%s: %s: %s' % (key, where, what))

    def lost(self):
        """Constructs not kept whole."""
        return [k for k in KEYS if self.kept[k] < self.total[k]]


def same_char(key, a, b, plain=False):
    # plain: the original is not RTF but plain text, which names no font at all.
    if key == 'char.font' and a['font'] != b['font']:
        # LibreOffice names a font number without a font table entry by its number.
        unnamed = plain or a['_font_default'] or a['font'].isdigit() or not a['font']
        return unnamed and b['font'] == BASE_FONT
    if key == 'char.size' and a['size'] != b['size']:
        return (plain or a['_size_default']) and b['size'] == BASE_SIZE
    k = key[5:]
    return a[k] == b[k]


def char_segments(runs_a, runs_b):
    """Yields (text, format a, format b) over two run lists of the same text."""
    ia = ib = 0
    oa = ob = 0   # offset into the current run
    while ia < len(runs_a) and ib < len(runs_b):
        ta, fa = runs_a[ia]
        tb, fb = runs_b[ib]
        n = min(len(ta) - oa, len(tb) - ob)
        yield ta[oa:oa + n], fa, fb
        oa += n
        ob += n
        if oa == len(ta):
            ia, oa = ia + 1, 0
        if ob == len(tb):
            ib, ob = ib + 1, 0


def chars(runs):
    out = []
    for t, f in runs:
        out.extend((c, f) for c in t)
    return out


def aligned_runs(pa, pb):
    """Run lists of two paragraphs cut down to the characters they share."""
    if pa['text'] == pb['text']:
        return pa['runs'], pb['runs']
    ca, cb = chars(pa['runs']), chars(pb['runs'])
    if len(ca) * len(cb) > 4e8:
        return [], []
    sm = difflib.SequenceMatcher(None, pa['text'], pb['text'], autojunk=False)
    ra, rb = [], []
    for i, j, n in sm.get_matching_blocks():
        ra += [(c, f) for c, f in ca[i:i + n]]
        rb += [(c, f) for c, f in cb[j:j + n]]
    return ra, rb


def fmt_value(key, f):
    if key.startswith('char.'):
        return repr(f[key[5:]])
    return repr(f)


def compare_paragraph(res, n, pa, pb, plain):
    where = 'paragraph %d "%s"' % (n + 1, snippet(pa['text']))
    ra, rb = aligned_runs(pa, pb)
    if pa['text']:
        for key in CHAR_KEYS:
            bad = None
            for text, fa, fb in char_segments(ra, rb):
                if not same_char(key, fa, fb, plain):
                    bad = (text, fa, fb)
                    break
            res.count(key, bad is None, where, bad and 'at "%s" %s -> %s' % (
                snippet(bad[0], 20), fmt_value(key, bad[1]), fmt_value(key, bad[2])))
    fa, fb = pa['format'], pb['format']
    # A plain-text file has no styles: LibreOffice reads its lines as
    # "Preformatted Text", which says nothing of the file.
    if not plain:
        res.count('para.style', fa['style'] == fb['style'], where, '%s -> %s' % (fa['style'], fb['style']))
    res.count('para.align', fa['align'] == fb['align'], where, '%s -> %s' % (fa['align'], fb['align']))
    res.count('para.indent', all(abs(x - y) <= TOLERANCE_PT for x, y in zip(fa['indent'], fb['indent'])),
              where, 'left/first/right %s -> %s' % (fa['indent'], fb['indent']))
    res.count('para.pagebreak', fa['pagebreak'] == fb['pagebreak'], where,
              '%s -> %s' % (fa['pagebreak'], fb['pagebreak']))
    res.count('para.shading', fa['shading'] == fb['shading'], where, '%s -> %s' % (fa['shading'], fb['shading']))
    res.count('para.border', fa['border'] == fb['border'], where, '%s -> %s' % (fa['border'], fb['border']))
    la, lb = fa['list'], fb['list']
    if la or lb:
        res.count('list.level', (la and la[0]) == (lb and lb[0]), where,
                  '%s -> %s' % (la and la[0], lb and lb[0]))
        res.count('list.label', (la and la[1]) == (lb and lb[1]), where,
                  '%s -> %s' % (la and la[1], lb and lb[1]))


def text_key(text):
    # An empty paragraph more or less (one after a table, say) is no lost text.
    return 'text' if text.strip() else 'empty'


def compare_paragraphs(res, a, b, plain):
    ta = [p['text'] for p in a.paragraphs]
    tb = [p['text'] for p in b.paragraphs]
    if ta == tb:
        ops = [('equal', 0, len(ta), 0, len(tb))]
    else:
        ops = difflib.SequenceMatcher(None, ta, tb, autojunk=False).get_opcodes()
    for op, i1, i2, j1, j2 in ops:
        if op == 'equal' or (op == 'replace' and i2 - i1 == j2 - j1):
            for k in range(i2 - i1):
                pa, pb = a.paragraphs[i1 + k], b.paragraphs[j1 + k]
                if op == 'replace':
                    res.count('text', False, 'paragraph %d' % (i1 + k + 1),
                              '"%s" -> "%s"' % (snippet(pa['text']), snippet(pb['text'])))
                else:
                    res.count(text_key(pa['text']), True)
                compare_paragraph(res, i1 + k, pa, pb, plain)
        elif op in ('delete', 'replace'):
            for k in range(i1, i2):
                t = a.paragraphs[k]['text']
                res.count(text_key(t), False, 'paragraph %d' % (k + 1), 'lost "%s"' % snippet(t))
            if op == 'replace':
                res.differences.append('text: paragraphs %d-%d became %d others' % (i1 + 1, i2, j2 - j1))
        if op in ('insert', 'replace') and not (op == 'replace' and i2 - i1 == j2 - j1):
            # Paragraphs the copy adds count against the document's text.
            for k in range(j1, j2):
                t = b.paragraphs[k]['text']
                res.count(text_key(t), False, 'after paragraph %d' % i1, 'added "%s"' % snippet(t))


def compare_tables(res, a, b):
    for n, ta in enumerate(a.tables):
        tb = b.tables[n] if n < len(b.tables) else None
        where = 'table %d' % (n + 1)
        if tb is None:
            for key in TABLE_KEYS:
                res.count(key, False, where, 'lost')
            continue
        res.count('table.rows', ta['rows'] == tb['rows'], where, '%d -> %d rows' % (ta['rows'], tb['rows']))
        res.count('table.grid', ta['columns'] == tb['columns'], where,
                  '%d -> %d grid columns' % (ta['columns'], tb['columns']))
        res.count('table.spans', ta['spans'] == tb['spans'], where,
                  'spans (row, column, rows, columns) %s -> %s' % (ta['spans'][:4], tb['spans'][:4]))
        wa, wb = ta['widths'], tb['widths']
        res.count('table.widths', len(wa) == len(wb) and all(abs(x - y) <= TOLERANCE_SHARE for x, y in zip(wa, wb)),
                  where, 'shares %s -> %s' % (wa[:6], wb[:6]))
    for n in range(len(a.tables), len(b.tables)):
        res.count('table.rows', False, 'table %d' % (n + 1), 'added')


def compare_pictures(res, a, b):
    if a.pictures or b.pictures:
        res.count('picture.count', len(a.pictures) == len(b.pictures), 'document',
                  '%d -> %d pictures' % (len(a.pictures), len(b.pictures)))
    for n, (pa, pb) in enumerate(zip(a.pictures, b.pictures)):
        ok = all(abs(x - y) <= max(TOLERANCE_PT, 0.01 * x) for x, y in zip(pa, pb))
        res.count('picture.size', ok, 'picture %d' % (n + 1),
                  '%.1fx%.1fpt -> %.1fx%.1fpt' % (pa + pb))


def compare_texts(res, key, xa, xb):
    if xa or xb:
        res.count(key, xa == xb, 'document', '%s -> %s' % (
            ' | '.join('"%s"' % snippet(x) for x in xa[:3]) or 'none', ' | '.join('"%s"' % snippet(x) for x in xb[:3]) or 'none'))


def compare(a, b, plain=False):
    """Result of comparing two fodt.Document objects: a the original (plain:
    read from a plain-text file)."""
    res = Result()
    compare_paragraphs(res, a, b, plain)
    compare_tables(res, a, b)
    compare_pictures(res, a, b)
    compare_texts(res, 'header', a.headers, b.headers)
    compare_texts(res, 'footer', a.footers, b.footers)
    compare_texts(res, 'footnote', a.notes.get('footnote', []), b.notes.get('footnote', []))
    compare_texts(res, 'endnote', a.notes.get('endnote', []), b.notes.get('endnote', []))
    return res


def main(argv):
    argv = [a for a in argv if a != '--plain'] + (['--plain'] if '--plain' in argv else [])
    if len(argv) - ('--plain' in argv) != 3:
        print(__doc__.strip().split('\n\n')[1])
        return 2
    res = compare(fodt.Document(argv[1]), fodt.Document(argv[2]), '--plain' in argv)
    for d in res.differences:
        print(d)
    lost = res.lost()
    print('kept whole' if not lost else 'lost: ' + ', '.join(lost))
    return 0 if not lost else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
