#!/usr/bin/env python3
"""Makes demos/tools/, the folder the README's "Authoring tools" section runs:
config.txt, the glyph sheet police.pcx, a small ASE scene (scene.ase: the
mesh "ship", an animated cube with its own texture coordinates on each side,
a target camera with two fields of view and a moving omni light, laid out as
a modelling package exports them) and main.txt, which runs every tool once.

usage: make-tools-demo.py [FOLDER]   (default: demos/tools beside this script)
"""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from asescene import Scene  # noqa: E402

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "demos", "tools")
os.makedirs(folder, exist_ok=True)

with open(os.path.join(folder, "config.txt"), "w", newline="\n") as out:
    out.write("# The tools demo's settings: a small screen, NOSOUND (there is no music).\n"
              "sizex = 320\nsizey = 240\nheight = 200\nheight_offset = 20\n"
              "max_64k_slots = 16\nmax_screen_slots = 8\nmax_polys = 2000\nmax_verts = 4000\nmax_edges = 4000\n"
              "NOSOUND\n")

subprocess.run([sys.executable, os.path.join(here, "make-glyph-sheet.py"), os.path.join(folder, "police.pcx")],
               check=True)

# A cube of side 20 around the origin, each side its own four corners mapped
# 0..1, two triangles per side sharing its diagonal.
corners, faces, tverts = [], [], []
sides = [((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (0, 1, 0), (1, 0, 0)),
         ((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
         ((0, 1, 0), (0, 0, 1), (1, 0, 0)), ((0, -1, 0), (1, 0, 0), (0, 0, 1))]
for normal, du, dv in sides:
    base = len(corners)
    for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        corners.append(tuple(10 * (n + su * a + sv * b) for n, a, b in zip(normal, du, dv)))
        tverts.append(((su + 1) / 2, (sv + 1) / 2))
    faces += [(base, base + 1, base + 2), (base, base + 2, base + 3)]

scene = Scene("tools.max")
scene.materials(["Material #1"])
scene.geomobject("ship", (0, 0, 0), mesh=(corners, faces, tverts),
                 positions=[(0, (0, 0, 0)), (1200, (30, 0, 10)), (2400, (0, 0, 20)), (3600, (-30, 0, 10)), (4800, (0, 0, 0))],
                 rotations=[(0, (0, 0, 1), 0.0), (2400, (0, 0, 1), 1.5), (4800, (0, 0, 1), 1.5)])
scene.camera("camera", (0, -150, 40), (0, 0, 10), fovs=[(0, 0.785398), (4800, 0.9)])
scene.light("lamp", "Omni", (40, -40, 60), positions=[(0, (40, -40, 60)), (4800, (-40, -40, 60))])
scene.write(os.path.join(folder, "scene.ase"))

with open(os.path.join(folder, "main.txt"), "w", newline="\n") as out:
    out.write("""# Runs each authoring tool once; the outputs are written here, beside this file.

# scene.ase to a script of keytracks, transform effects, nodes and a scene player
execute Ase2script { ase_filename = "scene.ase" out_filename = "scene.txt" }

# the scene's first mesh, welded and merged into quads, saved as an msh file
create Material chrome
create Mesh ship = scene.ase chrome
execute OptimizeMesh { mesh = ship }
execute DumpMsh { mesh = ship out_filename = "ship.msh" }

# the glyph sheet packed as a sprite, saved with its palette as an rle file
create LayerRle glyphs = pack police.pcx null
create Palette glyphs_palette = police.pcx
execute DumpRle { source = glyphs palette = glyphs_palette out_filename = "glyphs.rle" }

end
""")
