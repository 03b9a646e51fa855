#!/usr/bin/env python3
"""Draws the sample demo's sprite, ball.pcx: a 48 x 48 lit sphere on index 0
(black, left out by the keyed blits), shaded from deep blue to white by a
light from the upper left. Writes an 8-bit run-length PCX with a 256-colour
palette: index 0 black, indices 1 to 255 the shading ramp.

usage: make-sample-sprite.py OUTPUT.pcx
"""
import math
import sys

from pcxfile import write_pcx

SIDE = 48
RADIUS = 22.5


def ramp(i):
    """Colour of shade index i (1..255): blue through azure to white."""
    t = (i - 1) / 254.0
    return (int(40 + 215 * t ** 2), int(60 + 195 * t ** 1.3), int(140 + 115 * t ** 0.6))


def ball_pixels():
    light = (-0.5, -0.6, 0.62)
    norm = math.sqrt(sum(c * c for c in light))
    light = tuple(c / norm for c in light)
    rows = []
    for y in range(SIDE):
        row = []
        for x in range(SIDE):
            dx, dy = (x + 0.5 - SIDE / 2) / RADIUS, (y + 0.5 - SIDE / 2) / RADIUS
            d2 = dx * dx + dy * dy
            if d2 >= 1.0:
                row.append(0)
                continue
            dz = math.sqrt(1.0 - d2)
            diffuse = max(0.0, dx * light[0] + dy * light[1] + dz * light[2])
            shade = 0.15 + 0.85 * diffuse ** 1.5
            row.append(1 + min(254, int(shade * 254)))
        rows.append(row)
    return rows


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write_pcx(sys.argv[1], ball_pixels(), [(0, 0, 0)] + [ramp(i) for i in range(1, 256)])
