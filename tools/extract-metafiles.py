#!/usr/bin/env python3
"""Extracts the Windows metafiles (\\wmetafile8, \\emfblip) that RTF files
hold in their \\pict groups into a folder, and counts their record kinds.

    tools/extract-metafiles.py [--rtf] OUTDIR RTF...      (e.g. ../shared/corpus/**/*.rtf)

Writes OUTDIR/FOLDER-NAME-N.wmf / .emf (N the picture's order in its file) and prints
the record kinds by count. --rtf also writes NAME-N.KIND.rtf, a
document of that \\pict group alone on a large page (for side-by-side
renderings, bench/metafile-sheet.sh). A \\bin in a picture is not followed (the corpus
has none); hex is read up to the group's end."""
import collections, os, re, struct, sys

WMF = {0x0000: 'EOF', 0x0035: 'REALIZEPALETTE', 0x0037: 'SETPALENTRIES', 0x0102: 'SETBKMODE',
       0x0103: 'SETMAPMODE', 0x0104: 'SETROP2', 0x0105: 'SETRELABS', 0x0106: 'SETPOLYFILLMODE',
       0x0107: 'SETSTRETCHBLTMODE', 0x0108: 'SETTEXTCHAREXTRA', 0x0127: 'RESTOREDC', 0x012A: 'INVERTREGION',
       0x012B: 'PAINTREGION', 0x012C: 'SELECTCLIPREGION', 0x012D: 'SELECTOBJECT', 0x012E: 'SETTEXTALIGN',
       0x0139: 'RESIZEPALETTE', 0x0142: 'DIBCREATEPATTERNBRUSH', 0x0149: 'SETLAYOUT', 0x01F0: 'DELETEOBJECT',
       0x01F9: 'CREATEPATTERNBRUSH', 0x0201: 'SETBKCOLOR', 0x0209: 'SETTEXTCOLOR', 0x020A: 'SETTEXTJUSTIFICATION',
       0x020B: 'SETWINDOWORG', 0x020C: 'SETWINDOWEXT', 0x020D: 'SETVIEWPORTORG', 0x020E: 'SETVIEWPORTEXT',
       0x020F: 'OFFSETWINDOWORG', 0x0211: 'OFFSETVIEWPORTORG', 0x0213: 'LINETO', 0x0214: 'MOVETO',
       0x0220: 'OFFSETCLIPRGN', 0x0228: 'FILLREGION', 0x0231: 'SETMAPPERFLAGS', 0x0234: 'SELECTPALETTE',
       0x02FA: 'CREATEPENINDIRECT', 0x02FB: 'CREATEFONTINDIRECT', 0x02FC: 'CREATEBRUSHINDIRECT',
       0x0324: 'POLYGON', 0x0325: 'POLYLINE', 0x0400: 'SCALEWINDOWEXT', 0x0412: 'SCALEVIEWPORTEXT',
       0x0415: 'EXCLUDECLIPRECT', 0x0416: 'INTERSECTCLIPRECT', 0x0418: 'ELLIPSE', 0x0419: 'FLOODFILL',
       0x041B: 'RECTANGLE', 0x041F: 'SETPIXEL', 0x0429: 'FRAMEREGION', 0x0436: 'ANIMATEPALETTE',
       0x0521: 'TEXTOUT', 0x0538: 'POLYPOLYGON', 0x0548: 'EXTFLOODFILL', 0x061C: 'ROUNDRECT',
       0x061D: 'PATBLT', 0x0626: 'ESCAPE', 0x06FF: 'CREATEREGION', 0x0817: 'ARC', 0x081A: 'PIE',
       0x0830: 'CHORD', 0x0922: 'BITBLT', 0x0940: 'DIBBITBLT', 0x0A32: 'EXTTEXTOUT', 0x0B23: 'STRETCHBLT',
       0x0B41: 'DIBSTRETCHBLT', 0x0D33: 'SETDIBTODEV', 0x0F43: 'STRETCHDIB', 0x00F7: 'CREATEPALETTE'}
EMF = {1: 'HEADER', 2: 'POLYBEZIER', 3: 'POLYGON', 4: 'POLYLINE', 5: 'POLYBEZIERTO', 6: 'POLYLINETO',
       7: 'POLYPOLYLINE', 8: 'POLYPOLYGON', 9: 'SETWINDOWEXTEX', 10: 'SETWINDOWORGEX', 11: 'SETVIEWPORTEXTEX',
       12: 'SETVIEWPORTORGEX', 13: 'SETBRUSHORGEX', 14: 'EOF', 15: 'SETPIXELV', 16: 'SETMAPPERFLAGS',
       17: 'SETMAPMODE', 18: 'SETBKMODE', 19: 'SETPOLYFILLMODE', 20: 'SETROP2', 21: 'SETSTRETCHBLTMODE',
       22: 'SETTEXTALIGN', 23: 'SETCOLORADJUSTMENT', 24: 'SETTEXTCOLOR', 25: 'SETBKCOLOR', 26: 'OFFSETCLIPRGN',
       27: 'MOVETOEX', 28: 'SETMETARGN', 29: 'EXCLUDECLIPRECT', 30: 'INTERSECTCLIPRECT',
       31: 'SCALEVIEWPORTEXTEX', 32: 'SCALEWINDOWEXTEX', 33: 'SAVEDC', 34: 'RESTOREDC', 35: 'SETWORLDTRANSFORM',
       36: 'MODIFYWORLDTRANSFORM', 37: 'SELECTOBJECT', 38: 'CREATEPEN', 39: 'CREATEBRUSHINDIRECT',
       40: 'DELETEOBJECT', 41: 'ANGLEARC', 42: 'ELLIPSE', 43: 'RECTANGLE', 44: 'ROUNDRECT', 45: 'ARC',
       46: 'CHORD', 47: 'PIE', 48: 'SELECTPALETTE', 49: 'CREATEPALETTE', 50: 'SETPALETTEENTRIES',
       51: 'RESIZEPALETTE', 52: 'REALIZEPALETTE', 53: 'EXTFLOODFILL', 54: 'LINETO', 55: 'ARCTO',
       56: 'POLYDRAW', 57: 'SETARCDIRECTION', 58: 'SETMITERLIMIT', 59: 'BEGINPATH', 60: 'ENDPATH',
       61: 'CLOSEFIGURE', 62: 'FILLPATH', 63: 'STROKEANDFILLPATH', 64: 'STROKEPATH', 65: 'FLATTENPATH',
       66: 'WIDENPATH', 67: 'SELECTCLIPPATH', 68: 'ABORTPATH', 70: 'COMMENT', 71: 'FILLRGN', 72: 'FRAMERGN',
       73: 'INVERTRGN', 74: 'PAINTRGN', 75: 'EXTSELECTCLIPRGN', 76: 'BITBLT', 77: 'STRETCHBLT', 78: 'MASKBLT',
       79: 'PLGBLT', 80: 'SETDIBITSTODEVICE', 81: 'STRETCHDIBITS', 82: 'EXTCREATEFONTINDIRECTW',
       83: 'EXTTEXTOUTA', 84: 'EXTTEXTOUTW', 85: 'POLYBEZIER16', 86: 'POLYGON16', 87: 'POLYLINE16',
       88: 'POLYBEZIERTO16', 89: 'POLYLINETO16', 90: 'POLYPOLYLINE16', 91: 'POLYPOLYGON16', 92: 'POLYDRAW16',
       93: 'CREATEMONOBRUSH', 94: 'CREATEDIBPATTERNBRUSHPT', 95: 'EXTCREATEPEN', 96: 'POLYTEXTOUTA',
       97: 'POLYTEXTOUTW', 98: 'SETICMMODE', 99: 'CREATECOLORSPACE', 100: 'SETCOLORSPACE',
       101: 'DELETECOLORSPACE', 102: 'GLSRECORD', 103: 'GLSBOUNDEDRECORD', 104: 'PIXELFORMAT',
       105: 'DRAWESCAPE', 106: 'EXTESCAPE', 108: 'SMALLTEXTOUT', 109: 'FORCEUFIMAPPING', 110: 'NAMEDESCAPE',
       111: 'COLORCORRECTPALETTE', 112: 'SETICMPROFILEA', 113: 'SETICMPROFILEW', 114: 'ALPHABLEND',
       115: 'SETLAYOUT', 116: 'TRANSPARENTBLT', 118: 'GRADIENTFILL', 119: 'SETLINKEDUFIS',
       120: 'SETTEXTJUSTIFICATION', 121: 'COLORMATCHTOTARGETW', 122: 'CREATECOLORSPACEW'}

PICT = re.compile(rb'\{\\pict')


def pictures(data):
    """(kind, bytes) for each \\pict group holding a metafile."""
    for m in PICT.finditer(data):
        depth, i, words, hexdigits = 1, m.end(), [], bytearray()
        while i < len(data) and depth:
            c = data[i:i + 1]
            if c == b'{':
                depth += 1; i += 1
            elif c == b'}':
                depth -= 1; i += 1
            elif c == b'\\':
                w = re.match(rb'\\([a-z]+)(-?\d+)? ?|\\[\s\S]', data[i:i + 64])
                if w is None:   # a backslash at the very end
                    break
                if depth == 1 and w.group(1):
                    words.append(w.group(1) + (w.group(2) or b''))
                i += w.end()
            else:
                if depth == 1 and c in b'0123456789abcdefABCDEF':
                    hexdigits += c
                i += 1
        kind = 'wmf' if any(w.startswith(b'wmetafile') for w in words) else 'emf' if b'emfblip' in words else None
        if kind:
            yield kind, bytes.fromhex(hexdigits[:len(hexdigits) // 2 * 2].decode()), data[m.start():i]


def wmf_records(b):
    at = 22 if b[:4] == b'\xd7\xcd\xc6\x9a' else 0
    at += struct.unpack_from('<H', b, at + 2)[0] * 2 if len(b) >= at + 18 else 0
    while at + 6 <= len(b):
        size, func = struct.unpack_from('<IH', b, at)
        yield WMF.get(func, hex(func))
        if func == 0 or size < 3:
            return
        at += size * 2


def emf_records(b):
    at = 0
    while at + 8 <= len(b):
        typ, size = struct.unpack_from('<II', b, at)
        yield EMF.get(typ, str(typ))
        if typ == 14 or size < 8:
            return
        at += size


def main():
    rtf = sys.argv[1:2] == ['--rtf']
    args = sys.argv[2:] if rtf else sys.argv[1:]
    out, files = args[0], args[1:]
    os.makedirs(out, exist_ok=True)
    counts = {'wmf': collections.Counter(), 'emf': collections.Counter()}
    files_of = {'wmf': 0, 'emf': 0}
    for path in files:
        with open(path, 'rb') as f:
            data = f.read()
        # The folder too: several folders hold a source.rtf.
        base = os.path.basename(os.path.dirname(os.path.abspath(path))) + '-' + os.path.splitext(os.path.basename(path))[0]
        for n, (kind, blob, group) in enumerate(pictures(data)):
            with open(os.path.join(out, '%s-%d.%s' % (base, n, kind)), 'wb') as f:
                f.write(blob)
            if rtf:   # the picture alone in a document, as its file has it
                with open(os.path.join(out, '%s-%d.%s.rtf' % (base, n, kind)), 'wb') as f:
                    f.write(b'{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw16000\\paperh16000\\margl400\\margr400\\margt400\\margb400 ' + group + b'\\par}')
            files_of[kind] += 1
            counts[kind].update(wmf_records(blob) if kind == 'wmf' else emf_records(blob))
    for kind in ('wmf', 'emf'):
        c = counts[kind]
        print('%s: %d files, %d kinds, %d records' % (kind, files_of[kind], len(c), sum(c.values())))
        for name, n in c.most_common():
            print('  %-24s %d' % (name, n))


if __name__ == '__main__':
    main()
