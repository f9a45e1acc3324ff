#!/usr/bin/env python3
"""Writes an RTF document holding JPEG photographs, for the picture benchmarks.

Each photo is made up (smooth light and colour over a grain of noise, so that
it compresses the way a camera's picture does) and encoded by cjpeg
(libjpeg-turbo-progs) at the quality given; the document puts each under
\\jpegblip between paragraphs of text, as Word writes a photo. The output is
the same for the same arguments.

    gen-photo-rtf.py -o photo.rtf                   # one 1600 x 1200 photo, about 700 KB of JPEG
    gen-photo-rtf.py --photos 3 --quality 80 -o photos.rtf
"""
import argparse
import math
import random
import subprocess


def photo(width, height, seed):
    rnd = random.Random(seed)
    cx, cy = rnd.uniform(0.2, 0.8) * width, rnd.uniform(0.2, 0.8) * height
    grain = bytes(rnd.getrandbits(8) for _ in range(4096))
    out = bytearray(width * height * 3)
    i = 0
    for y in range(height):
        fy = y / height
        for x in range(width):
            fx = x / width
            d = math.hypot(x - cx, y - cy) / width
            light = 200 - 150 * d
            g = grain[(x * 7 + y * 13 + (x * y >> 3)) & 4095] - 128
            ripple = 25 * math.sin(fx * 40 + 6 * math.sin(fy * 9))
            out[i] = max(0, min(255, int(light * (0.6 + 0.4 * fx) + ripple + g * 0.35)))
            out[i + 1] = max(0, min(255, int(light * (0.5 + 0.5 * fy) - ripple * 0.5 + g * 0.3)))
            out[i + 2] = max(0, min(255, int(light * 0.7 + 40 * math.cos(fx * 11 + fy * 5) + g * 0.4)))
            i += 3
    ppm = b'P6 %d %d 255\n' % (width, height) + bytes(out)
    return subprocess.run(['cjpeg', '-quality', str(QUALITY), '-optimize'], input=ppm,
                          capture_output=True, check=True).stdout


def main():
    global QUALITY
    ap = argparse.ArgumentParser()
    ap.add_argument('--photos', type=int, default=1)
    ap.add_argument('--width', type=int, default=1600)
    ap.add_argument('--height', type=int, default=1200)
    ap.add_argument('--quality', type=int, default=78)
    ap.add_argument('-o', '--output', required=True)
    args = ap.parse_args()
    QUALITY = args.quality
    parts = ['{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}}\n'
             '\\pard\\plain\\fs24 Holiday photographs.\\par\n']
    for n in range(args.photos):
        data = photo(args.width, args.height, n + 1).hex()
        # 6.0 x 4.5 inches on the page, as Word scales a camera picture.
        parts.append('{\\pict\\picw%d\\pich%d\\picwgoal8640\\pichgoal6480\\jpegblip\n' % (args.width, args.height))
        parts.extend(data[i:i + 128] + '\n' for i in range(0, len(data), 128))
        parts.append('}\\par Photo %d.\\par\n' % (n + 1))
    parts.append('}\n')
    with open(args.output, 'w', newline='\r\n') as f:
        f.write(''.join(parts))


if __name__ == '__main__':
    main()
