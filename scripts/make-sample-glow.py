#!/usr/bin/env python3
"""Draws the sample demo's glow sprite, glow.pcx: a 16 x 16 soft round glow
on black, bright at its centre and falling to nothing at radius 8, for the
curve trail's points (added to the screen, so its black ground adds
nothing). Writes an 8-bit run-length PCX with a 256-colour palette: index i
a warm white of brightness i.

usage: make-sample-glow.py OUTPUT.pcx
"""
import math
import sys

from pcxfile import write_pcx

SIDE = 16
RADIUS = 8.0


def glow_pixels():
    rows = []
    for y in range(SIDE):
        row = []
        for x in range(SIDE):
            d = math.hypot(x + 0.5 - SIDE / 2, y + 0.5 - SIDE / 2) / RADIUS
            row.append(int(255 * max(0.0, 1.0 - d) ** 2))
        rows.append(row)
    return rows


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write_pcx(sys.argv[1], glow_pixels(), [(i, int(i * 0.85), int(i * 0.7)) for i in range(256)])
