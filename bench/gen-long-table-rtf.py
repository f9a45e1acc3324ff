#!/usr/bin/env python3
"""Writes an RTF document of one table of N rows (three cells of a few words
each, every row with its own \\trowd and \\cellx), the shape of a long
spreadsheet export: the document the long-table figures of
docs/performance.md are measured on.

usage: gen-long-table-rtf.py N OUT"""
import sys

rows, out = int(sys.argv[1]), sys.argv[2]
row = ('\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\cellx9000\n'
       '\\pard\\intbl row {0} first\\cell\\pard\\intbl second {0}\\cell'
       '\\pard\\intbl third\\cell\\row\n')
with open(out, 'w') as f:
    f.write('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n')
    for i in range(rows):
        f.write(row.format(i))
    f.write('\\pard after the table\\par}\n')
