#!/usr/bin/env python3
"""Prints each table cell of a flat ODT's body, one a line, in document order
(nested tables under their cell), with the border LibreOffice gives each of
its sides. Two documents that print the same lines draw their cells alike."""
import sys
import xml.etree.ElementTree as ET

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
    'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0',
}


def q(name):
    prefix, local = name.split(':')
    return '{%s}%s' % (NS[prefix], local)


SIDES = ('top', 'left', 'bottom', 'right')


def cell_styles(root):
    styles = {}
    for st in root.iter(q('style:style')):
        if st.get(q('style:family')) != 'table-cell':
            continue
        props = st.find(q('style:table-cell-properties'))
        get = props.get if props is not None else (lambda _name: None)
        styles[st.get(q('style:name'))] = tuple(
            get(q('fo:border-' + side)) or get(q('fo:border')) or 'none' for side in SIDES)
    return styles


def rows(table):
    """The table's own rows, in header-row and row groups or not."""
    for child in table:
        if child.tag == q('table:table-row'):
            yield child
        elif child.tag in (q('table:table-header-rows'), q('table:table-rows')):
            yield from rows(child)


def walk(table, path, styles, out):
    for r, row in enumerate(rows(table)):
        cells = [c for c in row if c.tag in (q('table:table-cell'), q('table:covered-table-cell'))]
        for c, cell in enumerate(cells):
            if cell.tag == q('table:covered-table-cell'):
                continue
            sides = styles.get(cell.get(q('table:style-name')), ('none',) * 4)
            here = '%s r%d c%d' % (path, r, c)
            out.append('%s: %s' % (here, ' | '.join('%s %s' % p for p in zip(SIDES, sides))))
            # A nested table is a child of its cell.
            for n, inner in enumerate(cell.findall(q('table:table'))):
                walk(inner, '%s t%d' % (here, n), styles, out)


def main(path):
    root = ET.parse(path).getroot()
    styles = cell_styles(root)
    body = root.find(q('office:body')).find(q('office:text'))
    tables = list(body.iter(q('table:table')))
    nested = {id(inner) for t in tables for inner in t.iter(q('table:table')) if inner is not t}
    out = []
    for n, t in enumerate(t for t in tables if id(t) not in nested):
        walk(t, 't%d' % n, styles, out)   # nested tables from their cells
    print('\n'.join(out))


if __name__ == '__main__':
    main(sys.argv[1])
