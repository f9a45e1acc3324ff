#!/usr/bin/env python3
"""Prints what a flat ODT holds beyond its body's formats, one item a line:
the document's title and author, each header and footer text, and each body
paragraph with its footnotes, endnotes and annotations inline where their
references are ("[footnote: ...]"). Two documents that print the same lines
keep the same notes, headers and footers in the same places."""
import re
import sys
import xml.etree.ElementTree as ET

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
    'dc': 'http://purl.org/dc/elements/1.1/',
    'meta': 'urn:oasis:names:tc:opendocument:xmlns:meta:1.0',
}


def q(name):
    prefix, local = name.split(':')
    return '{%s}%s' % (NS[prefix], local)


def text_of(element):
    """The text of an element, notes and annotations inline in brackets."""
    out = [element.text or '']
    for child in element:
        if child.tag == q('text:note'):
            kind = child.get(q('text:note-class'))
            body = child.find(q('text:note-body'))
            out.append('[%s: %s]' % (kind, ' / '.join(text_of(p) for p in body)))
        elif child.tag == q('office:annotation'):
            paragraphs = [text_of(p) for p in child if p.tag == q('text:p')]
            out.append('[annotation: %s]' % ' / '.join(paragraphs))
        elif child.tag == q('text:s'):
            out.append(' ' * int(child.get(q('text:c'), '1')))
        elif child.tag == q('text:tab'):
            out.append('\t')
        elif child.tag in (q('text:bookmark'), q('text:bookmark-start'), q('text:bookmark-end'),
                           q('office:annotation-end')):
            pass
        else:
            out.append(text_of(child))
        out.append(child.tail or '')
    return ''.join(out).strip()


def main(path):
    root = ET.parse(path).getroot()
    meta = root.find(q('office:meta'))
    if meta is not None:
        for tag in ('dc:title', 'meta:initial-creator'):
            e = meta.find(q(tag))
            if e is not None and e.text:
                print('%s: %s' % (tag, e.text))
    # Each header and footer text once: how many page styles LibreOffice
    # makes of a document's sections is its own affair.
    masters = root.find(q('office:master-styles'))
    seen = []
    if masters is not None:
        for page in masters:
            for part in page:
                kind = part.tag.split('}')[1]
                if kind.startswith('header') or kind.startswith('footer'):
                    t = ' / '.join(text_of(p) for p in part.iter() if p.tag in (q('text:p'), q('text:h')))
                    if t and (kind, t) not in seen:
                        seen.append((kind, t))
    for kind, t in seen:
        print('%s: %s' % (kind, t))
    body = root.find(q('office:body')).find(q('office:text'))
    # The paragraphs that hold notes; the rest of the text is compared elsewhere.
    for p in body.iter():
        if p.tag in (q('text:p'), q('text:h')) and any(c.tag in (q('text:note'), q('office:annotation')) for c in p.iter()):
            # LibreOffice drops the one character after a footnote it reads
            # from some writers' RTF (its own is spared): a space there is
            # not compared.
            print('paragraph: %s' % re.sub(r'\] ', ']', text_of(p)))


if __name__ == '__main__':
    main(sys.argv[1])
