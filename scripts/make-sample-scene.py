#!/usr/bin/env python3
"""Makes the data of the sample demo's 3D scene, in the demo folder given:
- scene_torus.msh: a torus of 32 x 16 quads in the player's own mesh text
  form, with texture coordinates (the texture wraps twice around the ring),
  vertex normals and one Material name, torus_material;
- scene_texture.pcx: its 256 x 256 texture, bands of warm and cool colour
  crossed by a checker, in an 8-bit PCX with its palette;
- scene_light.pcx: the lighting table of the lit ring, a 16 x 16 picture
  whose palette runs from a deep blue (entry 0, facing away from the light)
  to a warm white (entry 255, facing it);
- flare_film.pcx: a lens-flare film of six 64 x 64 frames stacked from the
  top (a soft glow, a ring, a small disc, a star, a halo and a dot), index i
  of its palette a white of brightness i.

usage: make-sample-scene.py DEMO_DIR
"""
import math
import os
import sys

from pcxfile import write_pcx

RING, TUBE = 32, 16           # quads around the ring and around the tube
MAJOR, MINOR = 60.0, 24.0     # radii of the ring and of the tube


def torus_mesh():
    verts, polys = [], []
    for i in range(RING + 1):
        a = 2 * math.pi * i / RING
        for j in range(TUBE + 1):
            b = 2 * math.pi * j / TUBE
            nx, ny, nz = math.cos(a) * math.cos(b), math.sin(b), math.sin(a) * math.cos(b)
            x = (MAJOR + MINOR * math.cos(b)) * math.cos(a)
            y = MINOR * math.sin(b)
            z = (MAJOR + MINOR * math.cos(b)) * math.sin(a)
            verts.append(((x, y, z), (2.0 * i / RING, j / TUBE), (nx, ny, nz)))
    for i in range(RING):
        for j in range(TUBE):
            k = i * (TUBE + 1) + j
            # Clockwise seen from outside: the player draws a polygon whose
            # normal, by its corner order, points away from the camera.
            polys.append((k, k + TUBE + 1, k + TUBE + 2, k + 1))
    return verts, polys


def number(v):
    text = "%.6g" % v
    return "0" if text == "-0" else text


def write_msh(path, verts, polys):
    lines = ["<", "\tsample torus, made by scripts/make-sample-scene.py", ">"]
    lines.append("num_verts %d num_polys %d num_edges 0" % (len(verts), len(polys)))
    lines.append("verts_list")
    for (x, y, z), (u, v), (nx, ny, nz) in verts:
        lines.append("p (%s,%s,%s) uv (%s,%s) i 255 n (%s,%s,%s)" % tuple(
            number(c) for c in (x, y, z, u, v, nx, ny, nz)))
    lines.append("polys_list")
    for refs in polys:
        lines.append("edges 4 refs %s mat_id torus_material n (0,0,1) c (255,255,255)" % " ".join(map(str, refs)))
    lines.append("edges_list")
    lines.append("end")
    with open(path, "w") as out:
        out.write("\n".join(lines))


def texture():
    rows = []
    for y in range(256):
        row = []
        for x in range(256):
            band = (y // 32) % 2
            checker = ((x // 16) + (y // 16)) % 2
            shade = 90 + int(60 * math.sin(x * math.pi / 64.0) ** 2)
            row.append(band * 128 + (shade if checker else shade // 2) // 2)
        rows.append(row)
    palette = [(i * 2, int(i * 1.4), i // 2) for i in range(128)]            # warm
    palette += [(i // 2, int(i * 1.2), min(255, i * 2)) for i in range(128)]  # cool
    return rows, palette


def flare_frame(k):
    rows = []
    for y in range(64):
        row = []
        for x in range(64):
            dx, dy = x + 0.5 - 32, y + 0.5 - 32
            r = math.hypot(dx, dy) / 32.0
            if k == 0:
                v = max(0.0, 1 - r) ** 2
            elif k == 1:
                v = max(0.0, 1 - abs(r - 0.7) * 8)
            elif k == 2:
                v = 1.0 if r < 0.35 else 0.0
            elif k == 3:
                v = max(0.0, 1 - r) * max(0.0, 1 - min(abs(dx), abs(dy)) / 3)
            elif k == 4:
                v = 0.5 * max(0.0, 1 - abs(r - 0.9) * 5)
            else:
                v = max(0.0, 1 - r * 4)
            row.append(int(200 * min(1.0, v)))
        rows.append(row)
    return rows


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    write_msh(os.path.join(folder, "scene_torus.msh"), *torus_mesh())
    write_pcx(os.path.join(folder, "scene_texture.pcx"), *texture())
    ramp = [(int(20 + 235 * (i / 255.0) ** 1.5), int(30 + 200 * (i / 255.0) ** 1.2), int(90 + 120 * i / 255.0))
            for i in range(256)]
    write_pcx(os.path.join(folder, "scene_light.pcx"), [[(x + 16 * y) for x in range(16)] for y in range(16)], ramp)
    film = [row for k in range(6) for row in flare_frame(k)]
    write_pcx(os.path.join(folder, "flare_film.pcx"), film, [(i, i, i) for i in range(256)])
