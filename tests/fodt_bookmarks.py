#!/usr/bin/env python3
"""Prints each paragraph of a flat ODT's body that holds a bookmark, an
annotation's range or a bookmark reference, one a line: its text with each
of those where it stands ([start NAME], [end NAME], [mark NAME] for a
bookmark with no text, [annotation] and [annotation end], [ref NAME]). Two
documents that print the same lines have their bookmarks in the same places."""
import sys
import xml.etree.ElementTree as ET

TEXT = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}'
OFFICE = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'
MARKS = {TEXT + 'bookmark-start': 'start', TEXT + 'bookmark-end': 'end', TEXT + 'bookmark': 'mark'}


def walk(el, out):
    """The paragraph's text and marks, in order, into the list `out`."""
    if el.text:
        out.append(el.text)
    for child in el:
        if child.tag in MARKS:
            out.append('[%s %s]' % (MARKS[child.tag], child.get(TEXT + 'name')))
        elif child.tag == OFFICE + 'annotation':
            out.append('[annotation]')   # its own paragraphs are no text of this one
        elif child.tag == OFFICE + 'annotation-end':
            out.append('[annotation end]')
        elif child.tag == TEXT + 's':
            out.append(' ' * int(child.get(TEXT + 'c', '1')))
        elif child.tag == TEXT + 'bookmark-ref':
            out.append('[ref %s]' % child.get(TEXT + 'ref-name'))
            walk(child, out)
        else:
            walk(child, out)
        if child.tail:
            out.append(child.tail)


def main(path):
    body = ET.parse(path).getroot().find(OFFICE + 'body')
    for el in body.iter():
        if el.tag not in (TEXT + 'p', TEXT + 'h'):
            continue
        out = []
        walk(el, out)
        line = ''.join(out)
        if '[' in line:
            print(line)


if __name__ == '__main__':
    main(sys.argv[1])
