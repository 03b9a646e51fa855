#!/usr/bin/env python3
"""Draws the pictures of the sample demo's blur and transition section
(demos/sample/blurs.txt), each 640 x 400 like the demo's screen layer:

  transition_from.pcx  warm concentric rings,
  transition_to.pcx    a cool checkerboard with a diagonal band,
  transition_order.pcx the transition's order: a greyscale diamond from the
                       centre outward in steps of 4 levels (so the rows pack
                       into long runs).

usage: make-sample-transition.py OUTPUT_FOLDER
"""
import math
import os
import sys

from pcxfile import write_pcx

WIDTH, HEIGHT = 640, 400


def rings():
    """Index = ring number (16 rings of 16 pixels) from the centre."""
    rows = []
    for y in range(HEIGHT):
        rows.append([min(255, int(math.hypot(x - WIDTH / 2, y - HEIGHT / 2)) // 16) for x in range(WIDTH)])
    return rows, [(40 + 200 * (i % 2), min(255, 30 + 6 * i), min(255, 20 + 3 * i)) for i in range(256)]


def checkers():
    """Index 0 or 1 by 40-pixel squares, 2 on a diagonal band."""
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if abs((x - y * 1.6)) < 24:
                row.append(2)
            else:
                row.append((x // 40 + y // 40) % 2)
        rows.append(row)
    return rows, [(20, 40, 90), (60, 140, 200), (230, 240, 255)] + [(0, 0, 0)] * 253


def diamond():
    """4 levels more every 8 pixels of diamond distance from the centre."""
    rows = []
    for y in range(HEIGHT):
        rows.append([min(255, 4 * ((abs(x - WIDTH // 2) + abs(y - HEIGHT // 2)) // 8)) for x in range(WIDTH)])
    return rows, [(i, i, i) for i in range(256)]


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for name, draw in (("transition_from.pcx", rings), ("transition_to.pcx", checkers),
                       ("transition_order.pcx", diamond)):
        pixels, palette = draw()
        write_pcx(os.path.join(sys.argv[1], name), pixels, palette)
