#!/usr/bin/env python3
"""Writes an RTF document of 300 copies of a LibreOffice-written table with
merged cells (tests/data/fidelity/lo-table.rtf), each after 20 paragraphs of
Russian words: the document the keystroke figures of documents with tables
are measured on (bench_editor --document OUT)."""
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
src = open(os.path.join(here, '..', 'tests', 'data', 'fidelity', 'lo-table.rtf'), 'rb').read()
start = src.index(b'\\trowd')
end = src.rindex(b'\\row') + 4
table, head = src[start:end], src[:start]
words = ["Москва", "поездка", "расход", "бензин", "гостиница", "итого", "день", "дорога", "город", "кремль"]
random.seed(3)
body = []
for _ in range(300):
    for _ in range(20):
        line = ' '.join(random.choice(words) for _ in range(25))
        text = ''.join('\\u%d?' % ord(c) if ord(c) > 127 else c for c in line)
        body.append(('\\pard\\plain\\f3\\fs24 ' + text + '\\par\n').encode())
    body.append(table + b'\n')
out = sys.argv[1] if len(sys.argv) > 1 else '/tmp/pelinor-bench-tables.rtf'
open(out, 'wb').write(head + b'\\par\n' + b''.join(body) + b'}')
