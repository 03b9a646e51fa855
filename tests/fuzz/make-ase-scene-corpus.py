#!/usr/bin/env python3
"""Rebuilds the seeds of the scene fuzzer (fuzz_ase_scene) and its keyword
dictionary. The files are committed; run this only to change them:
    tests/fuzz/make-ase-scene-corpus.py"""
import os
import shutil
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "scripts"))
from asescene import Scene  # noqa: E402

corpus = os.path.join(here, "corpus", "ase_scene")
shutil.rmtree(corpus, ignore_errors=True)
os.makedirs(corpus)

square = ([(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], [(0, 1, 2), (0, 2, 3)],
          [(0, 0), (1, 0), (1, 1), (0, 1)])

full = Scene("full.max")
full.materials(["Material #1", "Chrome <shiny>"])
full.geomobject("Box01", (0, 0, 10), mesh=square,
                positions=[(0, (0, 0, 10)), (160, (5, 0, 10)), (320, (5, 5, 10))],
                rotations=[(0, (0, 0, 1), 0.5), (160, (0, 0, 1), 0.25)], scales=[(0, (1, 1, 1)), (320, (2, 2, 2))])
full.helper("Dummy #1", (1, 2, 3), parent="Box01", positions=[(0, (1, 2, 3)), (80, (2, 3, 4))])
full.group("Group01", lambda: (full.helper("Group01", (0, 0, 0)), full.geomobject("Sphere01", (3, 3, 3),
                                                                                 parent="Group01")))
full.shape("Line01", (0, 0, 0))
full.camera("Camera01", (0, -100, 50), (0, 0, 0), fovs=[(0, 0.785398), (0, 1.0), (320, 1.2)],
            positions=[(0, (0, -100, 50)), (320, (50, -100, 50))])
full.light("Omni01", "Omni", (10, 10, 10), positions=[(0, (10, 10, 10)), (160, (0, 10, 10))])
full.light("Spot01", "Target", (0, 0, 50))
full.write(os.path.join(corpus, "full.ase"))

still = Scene("still.max")
still.geomobject("Box", (1, 2, 3), axis=(1, 0, 0), angle=2.0, scale=(1, 2, 3))
still.write(os.path.join(corpus, "still.ase"))

cameras = Scene("cameras.max")
for i in range(3):
    cameras.camera("Cam%d" % i, (i, -10, 5), (0, 0, i), fovs=[(0, 0.5 + i / 10), (160 * i, 0.7)])
cameras.write(os.path.join(corpus, "cameras.ase"))

lights = Scene("lights.max")
for i, kind in enumerate(["Omni", "Directional", "Target", "Free", "Omni"]):
    lights.light("Light%d" % i, kind, (i, i, i), positions=[(0, (i, 0, 0)), (80, (0, i, 0))])
lights.write(os.path.join(corpus, "lights.ase"))

# The Part's own helper form and a record start at the very end.
with open(os.path.join(corpus, "oldhelper.ase"), "w", newline="\n") as out:
    out.write("*3DSMAX_ASCIIEXPORT\t200\n*HELPER_CLASS {\n\t*NODE_NAME \"Old\"\n\t*TM_POS 1 2 3\n}\n"
              "*CAMERAOBJECT {\n\t*NODE_NAME \"C\"\n\t*TIMEVALUE 0\n\t*CAMERA_FOV 0.5\n}\n*GEOMOBJECT {")

keywords = sorted({word for path in os.listdir(corpus)
                   for line in open(os.path.join(corpus, path)) for word in line.split()
                   if word.startswith("*")} | {"*HELPER_CLASS", "*CONTROL_TCB_ROT_KEY", "*CONTROL_BEZIER_ROT_KEY",
                                               "*CONTROL_BEZIER_POS_KEY", "*CONTROL_BEZIER_SCL_KEY"})
with open(os.path.join(here, "ase_scene.dict"), "w", newline="\n") as out:
    out.write("# Keys of ASE scenes, for fuzz_ase_scene (made by make-ase-scene-corpus.py).\n")
    for word in keywords + ["{", "}", "\"", "#", "<", ">", "\n"]:
        out.write('"%s"\n' % word.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\x0A"))
