#!/usr/bin/env python3
"""The comparison itself: a flat ODT against copies of it that each change one
thing must lose exactly that construct, and nothing where the change is one a
reader does not see (the base font for text that names none, a split run)."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402
import fodt  # noqa: E402

NS = ' '.join('xmlns:%s="%s"' % kv for kv in fodt.NS.items())

ORIGINAL = {
    'default_font': 'style:font-name="Serif" fo:font-size="12pt"',
    'styles': '''
  <style:style style:name="Heading" style:family="paragraph">
   <style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>
  <text:list-style style:name="L1">
   <text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment fo:margin-left="0.5in" fo:text-indent="-0.25in"/></style:list-level-properties>
   </text:list-level-style-number>
   <text:list-level-style-number text:level="2" style:num-suffix=")" style:num-format="a" text:display-levels="1">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment fo:margin-left="1in" fo:text-indent="-0.25in"/></style:list-level-properties>
   </text:list-level-style-number>
  </text:list-style>''',
    'auto': '''
  <style:style style:name="T1" style:family="text"><style:text-properties style:font-name="Serif" fo:font-weight="bold"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties style:text-position="super 58%"/></style:style>
  <style:style style:name="T3" style:family="text"><style:text-properties fo:color="#ff0000" fo:font-size="6pt"/></style:style>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center" fo:margin-left="10pt"/></style:style>
  <style:style style:name="C1" style:family="table-column"><style:table-column-properties style:column-width="2in"/></style:style>
  <style:style style:name="C2" style:family="table-column"><style:table-column-properties style:column-width="1in"/></style:style>''',
    'header': '<text:p>Head</text:p>',
    'body': '''
   <text:h text:style-name="Heading">Title</text:h>
   <text:p>plain <text:span text:style-name="T1">bold</text:span> x<text:span text:style-name="T2">2</text:span>
<text:span text:style-name="T3">small red</text:span> note<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Foot</text:p></text:note-body></text:note></text:p>
   <text:p text:style-name="P1">centred</text:p>
   <text:list text:style-name="L1"><text:list-item><text:p>one</text:p>
    <text:list><text:list-item><text:p>one a</text:p></text:list-item></text:list></text:list-item></text:list>
   <table:table><table:table-column table:style-name="C1"/><table:table-column table:style-name="C2"/>
    <table:table-row><table:table-cell table:number-columns-spanned="2"><text:p>wide</text:p></table:table-cell><table:covered-table-cell/></table:table-row>
    <table:table-row><table:table-cell><text:p>a</text:p></table:table-cell><table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>
   </table:table>
   <text:p><draw:frame svg:width="1in" svg:height="0.5in"><draw:image/></draw:frame></text:p>
   <text:p>shaped<draw:custom-shape svg:width="1in">
     <text:p>in shape</text:p>
     <draw:enhanced-geometry draw:type="rectangle"/>
    </draw:custom-shape></text:p>''',
}


def document(**changes):
    parts = dict(ORIGINAL)
    for key, (old, new) in changes.items():
        assert old in parts[key], (key, old)
        parts[key] = parts[key].replace(old, new)
    return '''<?xml version="1.0" encoding="UTF-8"?>
<office:document %s>
 <office:font-face-decls><style:font-face style:name="Serif" svg:font-family="Serif"/>
  <style:font-face style:name="Base" svg:font-family="%s"/></office:font-face-decls>
 <office:styles><style:default-style style:family="paragraph"><style:text-properties %s/></style:default-style>%s
 </office:styles>
 <office:automatic-styles>%s</office:automatic-styles>
 <office:master-styles><style:master-page style:name="Standard"><style:header>%s</style:header></style:master-page></office:master-styles>
 <office:body><office:text>%s</office:text></office:body>
</office:document>''' % (NS, compare.BASE_FONT, parts['default_font'], parts['styles'], parts['auto'],
                         parts['header'], parts['body'])


CASES = [
    # (name, changes, constructs that must be lost)
    ('identical', {}, []),
    ('one run split in two', {'body': ('plain <text:span', 'pl<text:span>ai</text:span>n <text:span')}, []),
    ('spaces as LibreOffice reads them in a Word file', {'body': ('plain <text:span', 'plain\u2006 <text:span')}, []),
    ('a six-per-em space of its own', {'body': ('plain <text:span', 'plain\u2006<text:span')}, ['text']),
    ('base font for text naming none', {'default_font': ('style:font-name="Serif" fo:font-size="12pt"',
                                                         'style:font-name="Base" fo:font-size="8pt"')}, []),
    ('bold lost', {'auto': ('fo:font-weight="bold"/></style:style>\n  <style:style style:name="T2"',
                            'fo:font-weight="normal"/></style:style>\n  <style:style style:name="T2"')}, ['char.bold']),
    ('heading size from its style', {'styles': ('fo:font-size="16pt"', 'fo:font-size="12pt"')}, ['char.size']),
    ('relative size resolved', {'auto': ('fo:font-size="6pt"', 'fo:font-size="50%"')}, []),
    ('relative size', {'auto': ('fo:font-size="6pt"', 'fo:font-size="60%"')}, ['char.size']),
    ('colour', {'auto': ('#ff0000', '#00ff00')}, ['char.color']),
    ('raised text', {'auto': ('super 58%', 'super 100%')}, ['char.position']),
    ('a named font', {'auto': ('style:font-name="Serif" fo:font-weight', 'style:font-name="Base" fo:font-weight')},
     ['char.font']),
    ('alignment and indent', {'auto': ('fo:text-align="center" fo:margin-left="10pt"', 'fo:margin-left="12pt"')},
     ['para.align', 'para.indent']),
    ('paragraph shading', {'auto': ('fo:text-align="center" fo:margin-left="10pt"',
                                    'fo:text-align="center" fo:margin-left="10pt" fo:background-color="#FF0000"')},
     ['para.shading']),
    ('paragraph border', {'auto': ('fo:text-align="center" fo:margin-left="10pt"',
                                   'fo:text-align="center" fo:margin-left="10pt" fo:border-bottom="0.51pt solid #000000"')},
     ['para.border']),
    ('paragraph style', {'styles': ('<text:list-style style:name="L1">',
                                    '<style:style style:name="Quote" style:family="paragraph"/>\n  <text:list-style style:name="L1">'),
                         'auto': ('style:name="P1" style:family="paragraph">',
                                  'style:name="P1" style:family="paragraph" style:parent-style-name="Quote">')},
     ['para.style']),
    ('label suffix', {'styles': ('style:num-suffix=")"', 'style:num-suffix="."')}, ['list.label']),
    ('list level indent', {'styles': ('fo:margin-left="1in"', 'fo:margin-left="0in"')}, ['para.indent']),
    ('list flattened', {'body': ('<text:list><text:list-item><text:p>one a</text:p></text:list-item></text:list>',
                                 '</text:list-item><text:list-item><text:p>one a</text:p>')},
     ['list.level', 'list.label', 'para.indent']),
    ('span lost', {'body': ('table:number-columns-spanned="2"><text:p>wide</text:p></table:table-cell><table:covered-table-cell/>',
                            '><text:p>wide</text:p></table:table-cell><table:table-cell/>')}, ['table.spans']),
    ('column widths', {'auto': ('column-width="1in"', 'column-width="2in"')}, ['table.widths']),
    ('picture size', {'body': ('svg:width="1in"', 'svg:width="2in"')}, ['picture.size']),
    ('picture lost', {'body': ('<draw:frame svg:width="1in" svg:height="0.5in"><draw:image/></draw:frame>', '')},
     ['picture.count']),
    ('the layout of a shape in the file', {'body': ('</text:p>\n     <draw:enhanced', '</text:p><draw:enhanced')}, []),
    ("a shape's text lost", {'body': ('<text:p>in shape</text:p>', '')}, ['text']),
    ('header lost', {'header': ('<text:p>Head</text:p>', '')}, ['header']),
    ('footnote lost', {'body': ('<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation>'
                                '<text:note-body><text:p>Foot</text:p></text:note-body></text:note>', '')}, ['footnote']),
    ('word lost', {'body': ('>centred<', '>centre<')}, ['text']),
    ('paragraph added', {'body': ('<text:p text:style-name="P1">', '<text:p>new</text:p><text:p text:style-name="P1">')},
     ['text']),
    ('empty paragraph added', {'body': ('<text:p text:style-name="P1">', '<text:p/><text:p text:style-name="P1">')},
     ['empty']),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        orig = os.path.join(work, 'orig.fodt')
        with open(orig, 'w', encoding='utf-8') as f:
            f.write(document())
        original = fodt.Document(orig)
        for name, changes, want in CASES:
            path = os.path.join(work, 'copy.fodt')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(document(**changes))
            res = compare.compare(original, fodt.Document(path))
            if sorted(res.lost()) != sorted(want):
                failures += 1
                print('FAIL: %s: lost %s, want %s' % (name, res.lost(), want))
                for d in res.differences[:5]:
                    print('    ' + d)
    print('comparison self-test: %d of %d cases right' % (len(CASES) - failures, len(CASES)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
