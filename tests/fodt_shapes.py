#!/usr/bin/env python3
"""Prints the shapes and frames of a flat ODT's body, one a line, in the order
they stand: what each is (a frame's text box, an image, a custom shape, a
rectangle ...), where it is anchored, its place and size, and the text it
holds (its paragraphs joined by " / "). Two documents that print the same
lines hold the same shapes and frames, as LibreOffice reads them."""
import sys
import xml.etree.ElementTree as ET

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
    'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
    'svg': 'urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0',
}
SHAPES = ('frame', 'custom-shape', 'rect', 'line', 'ellipse', 'polygon', 'polyline', 'path', 'g', 'connector')


def q(name):
    prefix, local = name.split(':')
    return '{%s}%s' % (NS[prefix], local)


def paragraphs(element):
    """The texts of the paragraphs inside an element, shapes' own left out."""
    out = []
    for p in element.iter():
        if p.tag in (q('text:p'), q('text:h')):
            out.append(''.join(p.itertext()).strip())
    return [t for t in out if t]


def describe(shape):
    kind = shape.tag.split('}')[1]
    if kind == 'frame':
        inner = [c.tag.split('}')[1] for c in shape]
        kind = 'frame:' + ('text-box' if 'text-box' in inner else inner[0] if inner else 'empty')
    place = ' '.join('%s=%s' % (a, shape.get(q('svg:' + a))) for a in ('x', 'y', 'width', 'height')
                     if shape.get(q('svg:' + a)))
    return '%s anchor=%s %s: %s' % (kind, shape.get(q('text:anchor-type')), place, ' / '.join(paragraphs(shape)))


def walk(element, out):
    for child in element:
        if child.tag.startswith('{%s}' % NS['draw']) and child.tag.split('}')[1] in SHAPES:
            out.append(describe(child))
            continue   # a shape's own shapes are part of it
        walk(child, out)


def main(path):
    body = ET.parse(path).getroot().find(q('office:body'))
    lines = []
    walk(body, lines)
    for line in lines:
        print(line)


if __name__ == '__main__':
    main(sys.argv[1])
