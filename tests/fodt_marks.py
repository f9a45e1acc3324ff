#!/usr/bin/env python3
"""Prints each empty paragraph of a flat ODT's body, one a line, with the
font, size, weight, colour and position LibreOffice gives it: what sets its
height. Two documents that print the same lines show their empty paragraphs
alike."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fidelity'))
import fodt  # noqa: E402


class Document(fodt.Document):
    """Paragraphs with the character format of the paragraph itself: for an
    empty one, the format its mark was read with."""

    def _paragraph(self, el, list_ctx, out):
        super()._paragraph(el, list_ctx, out)
        _, layers = fodt.para_format(self.styles, el.get(fodt.A_STYLE), list_ctx)
        out[-1]['mark'] = fodt.char_format(self.styles, layers, '')


def main(path):
    doc = Document(path)
    for n, p in enumerate(doc.paragraphs):
        if p['text']:
            continue
        m = p['mark']
        print('empty paragraph after "%s": %s %s%s color=%s position=%s' % (
            doc.paragraphs[n - 1]['text'][:30] if n else '', m['font'], m['size'],
            ' bold' if m['bold'] else '', m['color'], m['position']))


if __name__ == '__main__':
    main(sys.argv[1])
