#!/usr/bin/env python3
"""Writes the picture fixtures of this folder: one small document per way a
file gives a picture. Run it here; it needs cjpeg (libjpeg-turbo-progs)."""
import struct, subprocess, zlib

def hexlines(data):
    h = data.hex()
    return '\n'.join(h[i:i + 128] for i in range(0, len(h), 128))

def png(w, h, rgb):
    raw = b''.join(b'\x00' + bytes(rgb) * w for _ in range(h))
    chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

def jpeg(w, h):
    ppm = b'P6 %d %d 255\n' % (w, h) + bytes(v for y in range(h) for x in range(w)
                                             for v in (x * 255 // w, y * 255 // h, 128))
    return subprocess.run(['cjpeg', '-quality', '85'], input=ppm, capture_output=True, check=True).stdout

def dib(w, h, bgr):
    stride = (w * 3 + 3) // 4 * 4
    row = bytes(bgr) * w + b'\x00' * (stride - w * 3)
    return struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, stride * h, 0, 0, 0, 0) + row * h

def wmf():
    # A Windows metafile without a placeable header: mapping mode 8, window
    # origin and extent, a rectangle, the end record.
    records = [(0x0103, [8]), (0x020B, [0, 0]), (0x020C, [100, 200]), (0x041B, [90, 190, 10, 10])]
    body = b''.join(struct.pack('<IH', 3 + len(p), f) + struct.pack('<%dh' % len(p), *p) for f, p in records)
    body += struct.pack('<IH', 3, 0)
    size = (18 + len(body)) // 2
    return struct.pack('<HHHIHIH', 1, 9, 0x0300, size, 0, 7, 0) + body

# A red 1 x 1 GIF.
GIF = bytes.fromhex('47494638396101000100800000ff000000000021f90400000000002c00000000010001000002024401003b')

def doc(name, body):
    with open(name, 'w', newline='\r\n') as f:
        f.write('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n' + body + '\n\\par After.}\n')

j = jpeg(64, 48)
doc('jpeg.rtf', 'A photo: {\\pict\\picscalex80\\picscaley80\\piccropl30\\piccropr0\\piccropt0\\piccropb0'
    '\\picw1693\\pich1270\\picwgoal960\\pichgoal720\\jpegblip\\bliptag-12345{\\*\\blipuid 00112233445566778899aabbccddeeff}\n'
    + hexlines(j) + '}')
doc('nonshppict.rtf', 'A metafile given for older readers only: {\\nonshppict{\\pict\\wmetafile8\\picw2646\\pich5292'
    '\\picwgoal1500\\pichgoal3000\n' + hexlines(wmf()) + '}}')
doc('pair.rtf', 'A picture and its stand-in: {\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}'
    '\\picscalex100\\picscaley100\\picw10\\pich10\\picwgoal600\\pichgoal600\\pngblip\n' + hexlines(png(10, 10, (0, 0, 255)))
    + '}}{\\nonshppict{\\pict\\picscalex100\\picscaley100\\picw10\\pich10\\picwgoal600\\pichgoal600\\wmetafile8\n'
    + hexlines(wmf()) + '}}')
doc('dib.rtf', 'A bitmap: {\\pict\\dibitmap0\\picw8\\pich6\\picwgoal480\\pichgoal360\n' + hexlines(dib(8, 6, (0, 0, 255))) + '}')
doc('gif.rtf', 'A GIF its writer called PNG: {\\pict\\pngblip\\picw1\\pich1\\picwgoal300\\pichgoal300\n' + hexlines(GIF) + '}')
