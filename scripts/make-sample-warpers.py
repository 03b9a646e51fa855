#!/usr/bin/env python3
"""Draws the pictures of the sample demo's warper section (14 s to 18 s):
warp_texture.pcx, a 256 x 256 texture that tiles (rings and a checker in
blues and golds, so a warp shows its motion), fire_ground.pcx, a black
640 x 400 picture the fire burns in, whose palette runs black, red, yellow,
white (FillBitmapLayer32bpp shows the fire through it).

usage: make-sample-warpers.py OUTPUT_FOLDER
"""
import math
import os
import sys

from pcxfile import write_pcx


def texture_rows():
    rows = []
    for y in range(256):
        row = []
        for x in range(256):
            # Rings about the texture's centre, tiling because 256 divides the period.
            d = math.hypot(x - 128, y - 128)
            ring = int(64 + 63 * math.cos(d * math.pi / 16))
            checker = 128 if ((x >> 5) ^ (y >> 5)) & 1 else 0
            row.append((ring + checker) & 255)
        rows.append(row)
    return rows


def texture_palette():
    colours = []
    for i in range(256):
        level = (i & 127) / 127.0
        if i < 128:
            colours.append((int(20 + 60 * level), int(40 + 120 * level), int(120 + 135 * level)))
        else:
            colours.append((int(120 + 135 * level), int(80 + 140 * level), int(20 + 40 * level)))
    return colours


def fire_palette():
    colours = []
    for i in range(256):
        red = min(255, i * 4)
        green = min(255, max(0, (i - 48) * 4))
        blue = min(255, max(0, (i - 100) * 5))
        colours.append((red, green, blue))
    return colours


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    write_pcx(os.path.join(folder, "warp_texture.pcx"), texture_rows(), texture_palette())
    write_pcx(os.path.join(folder, "fire_ground.pcx"), [[0] * 640 for _ in range(400)], fire_palette())
