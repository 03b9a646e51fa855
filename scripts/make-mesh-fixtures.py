#!/usr/bin/env python3
"""Writes the mesh file seeds of the fuzz corpus (tests/fuzz/corpus/{3d,asc,ase,msh}).

The ASE files are laid out like a modelling package's text export: a scene
block, a Material list with a "Multi/Sub-Object" Material and its
sub-materials, then geometry objects with nested blocks, vertex, face
(smoothing group and *MESH_MTLID at the end of each face line), texture
vertex, colour vertex and normal lists. Names carry "#" as exporters write
them by default. The other formats get one small hand-sized mesh each.

Run from the repository root:  scripts/make-mesh-fixtures.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "tests", "fuzz", "corpus")


def f4(x):
    return "%.4f" % x


def torus(rings, sides, major=2.0, minor=0.5):
    """Vertices, texture vertices and faces (index triples) of a torus."""
    verts, tverts, faces = [], [], []
    for r in range(rings):
        a = 2 * math.pi * r / rings
        for s in range(sides):
            b = 2 * math.pi * s / sides
            d = major + minor * math.cos(b)
            verts.append((d * math.cos(a), d * math.sin(a), minor * math.sin(b)))
            tverts.append((r / rings, s / sides))
    for r in range(rings):
        for s in range(sides):
            i0 = r * sides + s
            i1 = ((r + 1) % rings) * sides + s
            i2 = ((r + 1) % rings) * sides + (s + 1) % sides
            i3 = r * sides + (s + 1) % sides
            faces.append((i0, i1, i2))
            faces.append((i0, i2, i3))
    return verts, tverts, faces


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(v):
    n = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2) or 1.0
    return (v[0] / n, v[1] / n, v[2] / n)


def ase_object(out, name, verts, tverts, faces, material_ref, sub_count):
    out.append("*GEOMOBJECT {")
    out.append('\t*NODE_NAME "%s"' % name)
    out.append("\t*NODE_TM {")
    out.append('\t\t*NODE_NAME "%s"' % name)
    out.append("\t\t*TM_ROW0 1.0000\t0.0000\t0.0000")
    out.append("\t\t*TM_ROW1 0.0000\t1.0000\t0.0000")
    out.append("\t\t*TM_ROW2 0.0000\t0.0000\t1.0000")
    out.append("\t\t*TM_ROW3 0.0000\t0.0000\t0.0000")
    out.append("\t}")
    out.append("\t*MESH {")
    out.append("\t\t*TIMEVALUE 0")
    out.append("\t\t*MESH_NUMVERTEX %d" % len(verts))
    out.append("\t\t*MESH_NUMFACES %d" % len(faces))
    out.append("\t\t*MESH_VERTEX_LIST {")
    for k, v in enumerate(verts):
        out.append("\t\t\t*MESH_VERTEX %4d\t%s\t%s\t%s" % (k, f4(v[0]), f4(v[1]), f4(v[2])))
    out.append("\t\t}")
    out.append("\t\t*MESH_FACE_LIST {")
    for k, (a, b, c) in enumerate(faces):
        out.append("\t\t\t*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING %d \t*MESH_MTLID %d"
                   % (k, a, b, c, 1 + k % 2, k % sub_count))
    out.append("\t\t}")
    out.append("\t\t*MESH_NUMTVERTEX %d" % len(tverts))
    out.append("\t\t*MESH_TVERTLIST {")
    for k, t in enumerate(tverts):
        out.append("\t\t\t*MESH_TVERT %d\t%s\t%s\t0.0000" % (k, f4(t[0]), f4(t[1])))
    out.append("\t\t}")
    out.append("\t\t*MESH_NUMTVFACES %d" % len(faces))
    out.append("\t\t*MESH_TFACELIST {")
    for k, (a, b, c) in enumerate(faces):
        out.append("\t\t\t*MESH_TFACE %d\t%d\t%d\t%d" % (k, a, b, c))
    out.append("\t\t}")
    out.append("\t\t*MESH_NUMCVERTEX 3")
    out.append("\t\t*MESH_CVERTLIST {")
    out.append("\t\t\t*MESH_VERTCOL 0\t1.0000\t1.0000\t1.0000")
    out.append("\t\t\t*MESH_VERTCOL 1\t0.5000\t0.2500\t0.0000")
    out.append("\t\t\t*MESH_VERTCOL 2\t0.0000\t0.0000\t0.0000")
    out.append("\t\t}")
    out.append("\t\t*MESH_NUMCVFACES %d" % len(faces))
    out.append("\t\t*MESH_CFACELIST {")
    for k in range(len(faces)):
        out.append("\t\t\t*MESH_CFACE %d\t%d\t%d\t%d" % (k, k % 3, (k + 1) % 3, (k + 2) % 3))
    out.append("\t\t}")
    out.append("\t\t*MESH_NORMALS {")
    for k, (a, b, c) in enumerate(faces):
        A, B, C = verts[a], verts[b], verts[c]
        n = unit(cross((B[0] - A[0], B[1] - A[1], B[2] - A[2]), (C[0] - A[0], C[1] - A[1], C[2] - A[2])))
        out.append("\t\t\t*MESH_FACENORMAL %d\t%s\t%s\t%s" % (k, f4(n[0]), f4(n[1]), f4(n[2])))
        for v in (a, b, c):
            out.append("\t\t\t\t*MESH_VERTEXNORMAL %d\t%s\t%s\t%s" % (v, f4(n[0]), f4(n[1]), f4(n[2])))
    out.append("\t\t}")
    out.append("\t}")
    out.append("\t*PROP_MOTIONBLUR 0")
    out.append("\t*PROP_CASTSHADOW 1")
    out.append("\t*PROP_RECVSHADOW 1")
    out.append("\t*MATERIAL_REF %d" % material_ref)
    out.append("}")


def ase_scene(objects, multi=True):
    out = ["*3DSMAX_ASCIIEXPORT\t200", '*COMMENT "AsciiExport Version  2,00 - made by make-mesh-fixtures.py"',
           "*SCENE {", '\t*SCENE_FILENAME "scene.max"', "\t*SCENE_FIRSTFRAME 0", "\t*SCENE_LASTFRAME 100",
           "\t*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000", "}", "*MATERIAL_LIST {", "\t*MATERIAL_COUNT 2"]
    out.append("\t*MATERIAL 0 {")
    out.append('\t\t*MATERIAL_NAME "Material #1"')
    out.append('\t\t*MATERIAL_CLASS "Standard"')
    out.append("\t\t*MATERIAL_AMBIENT 0.1791\t0.0654\t0.0654")
    out.append("\t\t*MAP_DIFFUSE {")
    out.append('\t\t\t*MAP_NAME "Map #1"')
    out.append('\t\t\t*MAP_CLASS "Bitmap"')
    out.append('\t\t\t*BITMAP "tex.pcx"')
    out.append("\t\t}")
    out.append("\t}")
    out.append("\t*MATERIAL 1 {")
    out.append('\t\t*MATERIAL_NAME "Multi #2"')
    out.append('\t\t*MATERIAL_CLASS "%s"' % ("Multi/Sub-Object" if multi else "Standard"))
    out.append("\t\t*NUMSUBMTLS 2")
    for s, name in enumerate(("hull", "glass <clear>")):
        out.append("\t\t*SUBMATERIAL %d {" % s)
        out.append('\t\t\t*MATERIAL_NAME "%s"' % name)
        out.append('\t\t\t*MATERIAL_CLASS "Standard"')
        out.append("\t\t}")
    out.append("\t}")
    out.append("}")
    for name, mesh, ref, subs in objects:
        ase_object(out, name, *mesh, ref, subs)
    out.append("*CAMERAOBJECT {")
    out.append('\t*NODE_NAME "Camera #1"')
    out.append("\t*CAMERA_TYPE Target")
    out.append("}")
    return "\n".join(out) + "\n"


def cube():
    verts = [((k & 1) * 2 - 1.0, (k >> 1 & 1) * 2 - 1.0, (k >> 2) * 2 - 1.0) for k in range(8)]
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    faces = []
    for a, b, c, d in quads:
        faces += [(a, b, c), (a, c, d)]
    tverts = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0), (0.5, 0.5), (0.25, 0.75), (0.75, 0.25), (0.0, 0.5)]
    return verts, tverts, faces


def write(folder, name, text):
    path = os.path.join(CORPUS, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "w", newline="\n") as f:
        f.write(text)


def main():
    write("ase", "cube-multi.ase", ase_scene([("Box #1", cube(), 1, 2)]))
    write("ase", "torus-two-objects.ase",
          ase_scene([("Torus #1", torus(8, 6), 0, 1), ("Box #2", cube(), 1, 2)], multi=False))
    write("3d", "quad.3d", "two triangles of a quad\n4 2\n-1 0 -1 0 0\n1 0 -1 1 0\n1 0 1 1 -1\n-1 0 1 0 -1\n"
          "0 1 2\n0 2 3\n")
    write("asc", "quad.asc",
          'Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\nNamed object: "Quad #1"\n'
          "Tri-mesh, Vertices: 4     Faces: 2\nMapped\nVertex list:\n"
          "Vertex 0:  X:-1     Y:-1     Z:0     U:0     V:0\nVertex 1:  X:1     Y:-1     Z:0     U:1     V:0\n"
          "Vertex 2:  X:1     Y:1     Z:0     U:1     V:-1\nVertex 3:  X:-1     Y:1     Z:0     U:0     V:-1\n"
          "Face list:\nFace 0:    A:0 B:1 C:2 AB:1 BC:1 CA:0\nMaterial:\"Material #1\"\nSmoothing:  1\n"
          "Face 1:    A:0 B:2 C:3 AB:0 BC:1 CA:1\nMaterial:\"Material #1\"\nSmoothing:  1\n")
    write("msh", "quad.msh",
          "<\n\tGenerated Mesh file\n\n\tconversion date : Thu Mar  4 09:05:01 2021\n\n\t" + "-" * 60 + "\n>\n\n"
          "num_verts 4 num_polys 1 num_edges 4\nverts_list\n"
          "p (-1,-1,0) uv (0,0) i 0 n (0,0,1)\np (1,-1,0) uv (1,0) i 64 n (0,0,1)\n"
          "p (1,1,0) uv (1,1) i 128 n (0,0,1)\np (-1,1,0) uv (0,1) i 255 n (0,0,1)\n"
          "polys_list\nedges 4 refs 0 1 2 3 mat_id mat0 n (0,0,1) c (255,128,0)\n"
          "edges_list\nv1 0 v2 1\nv1 1 v2 2\nv1 2 v2 3\nv1 3 v2 0\nend")
    write("msh", "octagon.msh",
          "num_verts 8 num_polys 2 num_edges 0\nverts_list\n" +
          "".join("p (%g,%g,0) uv (%g,%g) i %d n (0,0,1)\n" % (round(math.cos(k * math.pi / 4), 4),
                                                             round(math.sin(k * math.pi / 4), 4), k / 8, 1 - k / 8, k * 30)
                  for k in range(8)) +
          "polys_list\nedges 8 refs 0 1 2 3 4 5 6 7 mat_id mat0 n (0,0,1) c (1,2,3)\n"
          "edges 3 refs 7 0 4 mat_id mat1 n (0,0,1) c (300,-5,12.9)\nedges_list\n")


if __name__ == "__main__":
    main()
