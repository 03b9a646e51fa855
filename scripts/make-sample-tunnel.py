#!/usr/bin/env python3
"""Draws the pictures of the sample demo's lit tunnel (demos/sample/tunnel.txt):

tunnel_texture.pcx  the 256 x 256 wall texture and its palette: 16 x 16 tiles,
                    alternately warm bricks (indices 200 + 3 * (u mod 16)) and
                    cool mortar bands (indices 40 + 4 * (v mod 16)); palette
                    entry i is (i, 3i / 5, 255 - i).
tunnel_light.pcx    the 640 x 400 light map: dark at the far end (the centre,
                    pixel (320, 200)), brighter outward: light =
                    min(255, isqrt(dx^2 + dy^2) * 255 // 320).

usage: make-sample-tunnel.py OUTPUT_FOLDER
"""
import math
import os
import sys

from pcxfile import write_pcx


def texel(u, v):
    if ((u >> 4) + (v >> 4)) & 1:
        return 200 + (u & 15) * 3
    return 40 + (v & 15) * 4


def palette():
    return [(i, 3 * i // 5, 255 - i) for i in range(256)]


def light(x, y):
    dx, dy = x - 320, y - 200
    return min(255, math.isqrt(dx * dx + dy * dy) * 255 // 320)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    write_pcx(os.path.join(folder, "tunnel_texture.pcx"),
              [[texel(u, v) for u in range(256)] for v in range(256)], palette())
    grey = [(i, i, i) for i in range(256)]
    write_pcx(os.path.join(folder, "tunnel_light.pcx"),
              [[light(x, y) for x in range(640)] for y in range(400)], grey)
