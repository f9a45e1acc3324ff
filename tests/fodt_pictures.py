#!/usr/bin/env python3
"""Prints the pictures of a flat ODT, one a line in document order: the size
of its frame and a digest of the picture data LibreOffice keeps for it. Two
documents that print the same lines show the same pictures at the same
sizes."""
import base64
import hashlib
import sys
import xml.etree.ElementTree as ET

DRAW = 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0'
SVG = 'urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0'
OFFICE = 'urn:oasis:names:tc:opendocument:xmlns:office:1.0'


def main():
    root = ET.parse(sys.argv[1]).getroot()
    for frame in root.iter('{%s}frame' % DRAW):
        for image in frame.findall('{%s}image' % DRAW):
            data = image.find('{%s}binary-data' % OFFICE)
            raw = base64.b64decode(''.join(data.text.split())) if data is not None and data.text else b''
            print('image %s x %s, %d bytes %s' % (frame.get('{%s}width' % SVG), frame.get('{%s}height' % SVG),
                                                  len(raw), hashlib.md5(raw).hexdigest()[:12]))


if __name__ == '__main__':
    main()
