#!/usr/bin/env python3
"""Writes engine3d/isosurfaces/IsoTables.cpp: the marching-cubes edge and triangle tables
of the isosurface lattice, worked out from the cube's geometry.

Corners 0 to 7 are (0,0,0), (1,0,0), (1,1,0), (0,1,0), (0,0,1), (1,0,1),
(1,1,1), (0,1,1); cell edges 0 to 11 join the corner pairs of EDGES. A case
has bit n set when corner n lies below the isolevel. On every face the
crossed edges are joined in pairs; a face whose two below corners sit on a
diagonal keeps them apart (each below corner is cut off on its own), so the
triangles of a case always separate the below corners that no cube edge
joins. The joined pairs form closed loops around the below corners; each loop
becomes a fan of triangles (a, b, c) wound so that (b - a) x (c - a) points
toward the below corners.

A case whose loops are those of its complement (nothing ambiguous between
them), on the side with more below corners, takes the complement's triangles
with each (a, b, c) written (a, c, b). Every other loop is fanned from its
lowest edge along z (8 to 11), else its lowest edge, each triangle written
(next, pivot, previous); loops come in the order of their lowest edge.

usage: make-iso-tables.py OUTPUT.cpp
"""
import sys

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
EDGES = [(0, 1), (1, 2), (3, 2), (0, 3), (4, 5), (5, 6), (7, 6), (4, 7), (0, 4), (1, 5), (2, 6), (3, 7)]
FACES = [(0, 1, 2, 3), (4, 5, 6, 7), (0, 1, 5, 4), (3, 2, 6, 7), (0, 3, 7, 4), (1, 2, 6, 5)]


def edge_between(a, b):
    return next(n for n, (p, q) in enumerate(EDGES) if {p, q} == {a, b})


def midpoint(edge):
    p, q = EDGES[edge]
    return tuple((CORNERS[p][i] + CORNERS[q][i]) / 2 for i in range(3))


def sub(a, b):
    return tuple(a[i] - b[i] for i in range(3))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def is_below(case, corner):
    return (case >> corner) & 1 == 1


def edge_mask(case):
    return sum(1 << n for n, (p, q) in enumerate(EDGES) if is_below(case, p) != is_below(case, q))


def loops(case):
    """The closed loops of crossed edges, each as a list of edge numbers."""
    neighbours = {}
    for face in FACES:
        crossed = []
        for n in range(4):
            a, b = face[n], face[(n + 1) % 4]
            if is_below(case, a) != is_below(case, b):
                crossed.append((edge_between(a, b), a if is_below(case, a) else b))
        if len(crossed) == 2:
            pairs = [(crossed[0][0], crossed[1][0])]
        else:  # 0 or 4: with 4, pair the two crossed edges at each below corner
            pairs = []
            for corner in sorted({c for _, c in crossed}):
                pairs.append(tuple(e for e, c in crossed if c == corner))
        for a, b in pairs:
            neighbours.setdefault(a, []).append(b)
            neighbours.setdefault(b, []).append(a)
    result, seen = [], set()
    for start in sorted(neighbours):
        if start in seen:
            continue
        loop = [start, neighbours[start][0]]
        while True:
            a, b = neighbours[loop[-1]]
            following = a if a != loop[-2] else b
            if following == start:
                break
            loop.append(following)
        seen.update(loop)
        result.append(loop)
    return result


def fan(loop):
    return [(loop[i + 1], loop[0], loop[i]) for i in range(1, len(loop) - 1)]


def below_corner(case, edge):
    p, q = EDGES[edge]
    return p if is_below(case, p) else q


def fan_loop(case, loop):
    pivots = [e for e in loop if e >= 8] or loop
    k = loop.index(min(pivots))
    loop = loop[k:] + loop[:k]
    corners = [below_corner(case, e) for e in loop]
    toward = sub(tuple(sum(CORNERS[c][i] for c in corners) / len(corners) for i in range(3)),
                 tuple(sum(midpoint(e)[i] for e in loop) / len(loop) for i in range(3)))
    normal = [0.0, 0.0, 0.0]
    for a, b, c in fan(loop):
        n = cross(sub(midpoint(b), midpoint(a)), sub(midpoint(c), midpoint(a)))
        normal = [normal[i] + n[i] for i in range(3)]
    if dot(normal, toward) < 0:
        loop = [loop[0]] + loop[1:][::-1]
    return fan(loop)


def same_loops(case, other):
    return sorted(sorted(l) for l in loops(case)) == sorted(sorted(l) for l in loops(other))


def triangle_table():
    table = []
    for case in range(256):
        complement = 255 - case
        takes_complement = same_loops(case, complement) and (
            bin(case).count("1") > 4 or (bin(case).count("1") == 4 and case > complement))
        if takes_complement:
            table.append(None)
        else:
            table.append([t for loop in loops(case) for t in fan_loop(case, loop)])
    for case in range(256):
        if table[case] is None:
            table[case] = [(a, c, b) for a, b, c in table[255 - case]]
    return table


def toward_above(case, point):
    """The gradient at `point` of the trilinear blend of the corner values,
    0 at a corner below the isolevel and 1 at the others."""
    gradient = [0.0, 0.0, 0.0]
    for n, corner in enumerate(CORNERS):
        if is_below(case, n):
            continue
        weights = [point[i] if corner[i] else 1 - point[i] for i in range(3)]
        signs = [1 if corner[i] else -1 for i in range(3)]
        gradient[0] += signs[0] * weights[1] * weights[2]
        gradient[1] += weights[0] * signs[1] * weights[2]
        gradient[2] += weights[0] * weights[1] * signs[2]
    return gradient


def check(table):
    for case, triangles in enumerate(table):
        assert len(triangles) <= 5
        mask = edge_mask(case)
        for a, b, c in triangles:
            assert all(mask >> e & 1 for e in (a, b, c)), case
            n = cross(sub(midpoint(b), midpoint(a)), sub(midpoint(c), midpoint(a)))
            centre = tuple((midpoint(a)[i] + midpoint(b)[i] + midpoint(c)[i]) / 3 for i in range(3))
            assert dot(n, toward_above(case, centre)) < 0, case


def main():
    table = triangle_table()
    check(table)
    lines = [
        "// Generated by scripts/make-iso-tables.py; edit the script, not this file.",
        '#include "engine3d/isosurfaces/IsoTables.h"',
        "",
        "// Bit n: cell edge n joins a corner below the isolevel to one that is not.",
        "const uint16_t isoEdgeTable[256] = {",
    ]
    masks = [edge_mask(c) for c in range(256)]
    for row in range(0, 256, 8):
        lines.append("    " + ", ".join("0x%x" % m for m in masks[row:row + 8]) + ",")
    lines += [
        "};",
        "",
        "// Up to five triangles of cell-edge numbers per case, ended by -1.",
        "const int8_t isoTriangleTable[256][16] = {",
    ]
    for case, triangles in enumerate(table):
        numbers = [e for t in triangles for e in t]
        numbers += [-1] * (16 - len(numbers))
        lines.append("    {" + ", ".join(str(n) for n in numbers) + "},  // %d" % case)
    lines += ["};", ""]
    with open(sys.argv[1], "w") as out:
        out.write("\n".join(lines))
    print("%d triangles" % sum(len(t) for t in table))


if __name__ == "__main__":
    main()
