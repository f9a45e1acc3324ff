#!/usr/bin/env python3
"""Prints the fields a flat ODT's body holds, one a line in document order:
each table of contents with its entries' text, each merge field by its
column, each form control (check box, drop-down, text field) with its
state, and the other fields LibreOffice makes of RTF fields (date, page
number and count, sequence, reference, file name) by kind. Two documents
that print the same lines have the same fields for LibreOffice."""
import sys
import xml.etree.ElementTree as ET

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
    'field': 'urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0',
}


def q(name):
    prefix, local = name.split(':')
    return '{%s}%s' % (NS[prefix], local)


KINDS = {q('text:' + k): k for k in ('date', 'time', 'page-number', 'page-count', 'sequence', 'bookmark-ref',
                                     'file-name', 'author-name', 'title', 'subject', 'keywords')}


def main(path):
    body = ET.parse(path).getroot().find(q('office:body')).find(q('office:text'))
    for e in body.iter():
        if e.tag == q('text:table-of-content'):
            index = e.find(q('text:index-body'))
            entries = [''.join(p.itertext()).strip() for p in index.iter() if p.tag == q('text:p')]
            print('table of contents: %s' % ' / '.join(entries))
        elif e.tag == q('text:database-display'):
            print('merge field: %s' % e.get(q('text:column-name')))
        elif e.tag in (q('field:fieldmark'), q('field:fieldmark-start')):
            kind = e.get(q('field:type'), '').rsplit('.', 1)[-1]
            params = ['%s=%s' % (p.get(q('field:name')), p.get(q('field:value'))) for p in e if p.tag == q('field:param')]
            print('form control: %s %s' % (kind, ' '.join(params)))
        elif e.tag in KINDS:
            print('field: %s' % KINDS[e.tag])


if __name__ == '__main__':
    main(sys.argv[1])
