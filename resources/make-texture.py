#!/usr/bin/env python3
"""Makes texture.jpg: a light beige-grey plain weave, 128 by 128 pixels.

The weave repeats every 8 pixels and the thread-to-thread shade variation
every 128, so the picture tiles without a seam. The pixels are written as a
PPM and encoded as a baseline JPEG by cjpeg (Debian: libjpeg-turbo-progs).

    python3 resources/make-texture.py            # writes resources/texture.jpg
"""
import math
import os
import random
import subprocess
import sys

SIZE = 128
THREAD = 4                     # thread width in pixels; the weave's period is 2 * THREAD
BASE = (212, 205, 192)         # light beige-grey
assert SIZE % (2 * THREAD) == 0

rng = random.Random(6)         # fixed seed: the same picture every time
threads = SIZE // THREAD
warp_shade = [rng.uniform(-7, 7) for _ in range(threads)]   # vertical threads
weft_shade = [rng.uniform(-7, 7) for _ in range(threads)]   # horizontal threads


def profile(t):
    """Brightness across or along a thread, t in [0, 1): round in the middle."""
    return math.sin(math.pi * (t + 0.5 / THREAD))


def pixel(x, y):
    col, row = x // THREAD, y // THREAD
    u, v = (x % THREAD) / THREAD, (y % THREAD) / THREAD
    if (col + row) % 2 == 0:   # the vertical thread lies on top here
        across, along, shade = profile(u), profile(v), warp_shade[col]
    else:                      # the horizontal thread lies on top
        across, along, shade = profile(v), profile(u), weft_shade[row]
    light = -26 + 24 * across + 8 * along + shade + rng.uniform(-3, 3)
    return tuple(max(0, min(255, round(c + light))) for c in BASE)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "texture.jpg")
    ppm = bytearray(b"P6 %d %d 255\n" % (SIZE, SIZE))
    for y in range(SIZE):
        for x in range(SIZE):
            ppm += bytes(pixel(x, y))
    jpeg = subprocess.run(["cjpeg", "-quality", "92", "-optimize"], input=bytes(ppm),
                          stdout=subprocess.PIPE, check=True).stdout
    with open(out, "wb") as f:
        f.write(jpeg)
    print(f"{out}: {len(jpeg)} bytes", file=sys.stderr)


if __name__ == "__main__":
    main()
