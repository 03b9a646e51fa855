// Whole headless runs: a mesh from each file format, on disk and from the
// demo's ZIP archive, written back with DumpMsh; each output equals the text
// worked out by hand. A bad mesh file ends the run with its error.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {
// One triangle at (0,0,0), (1,0,0), (0,1,0) in each format; "asc" and "ase"
// name their Materials (metal, steel), "3d" takes chrome.
const char* const kTriangle3d = "triangle\n3 1\n0 0 0 0 0\n1 0 0 1 0\n0 0 1 0 -1\n0 1 2\n";
// All three edge flags are 1, so the dump lists three edges. Vertex 2 shows the axis swap: Z:1 in
// the file becomes y = 1 in the output, and its V:-0.5 becomes 0.5.
const char* const kTriangleAsc =
    "title\nTri-mesh, Vertices: 3 Faces: 1\nMapped\nVertex list:\n"
    "Vertex 0: X:0 Y:0 Z:0 U:0.25 V:0.5\nVertex 1: X:1 Y:0 Z:0 U:0.75 V:0.5\nVertex 2: X:0 Y:0 Z:1 U:0.25 V:-0.5\n"
    "Face list:\nFace 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\nMaterial:\"metal\"\n";
// Only AB is flagged, so one edge, 0 to 1, is written. The three corners share the single texture
// vertex (0.25, 0.75), hence uv (0.25,0.25) on every output vertex.
const char* const kTriangleAse =
    "*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n*MATERIAL_NAME \"steel\"\n*MATERIAL_CLASS \"Standard\"\n}\n}\n"
    "*GEOMOBJECT {\n*NODE_NAME \"Tri #1\"\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n"
    "*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 0 1\n"
    "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 0 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\n"
    "*MESH_NUMTVERTEX 1\n*MESH_TVERT 0 0.25 0.75 0\n*MESH_TFACE 0 0 0 0\n"
    "*MESH_NUMCVERTEX 1\n*MESH_VERTCOL 0 1 1 1\n*MESH_CFACE 0 0 0 0\n"
    "*MESH_NORMALS {\n*MESH_FACENORMAL 0 0 0 1\n*MESH_VERTEXNORMAL 0 0 -1 0\n*MESH_VERTEXNORMAL 1 0 -1 0\n"
    "*MESH_VERTEXNORMAL 2 0 -1 0\n}\n}\n*MATERIAL_REF 0\n}\n";
// The polygon normal is given as (0,0,0) on purpose: the output must show the recomputed (0,0,1),
// not the value read.
const char* const kTriangleMsh =
    "num_verts 3 num_polys 1 num_edges 1\nverts_list\n"
    "p (0,0,0) uv (0,0) i 10 n (0,0,1)\np (1,0,0) uv (1,0) i 20.5 n (0,0,1)\np (0,1,0) uv (0,1) i 300 n (0,0,1)\n"
    "polys_list\nedges 3 refs 0 1 2 mat_id chrome n (0,0,0) c (255,128,0)\nedges_list\nv1 2 v2 0\nend";

// The Materials come before the meshes that use them. m3d is dumped without export_edges, so its
// output has num_edges 0, and only mase sets material_prefix, which turns mat0 into steel0.
const char* const kMain =
    "create Material chrome\ncreate Material metal\ncreate Material steel\n"
    "create Mesh m3d = tri.3d chrome\n"
    "create Mesh masc = tri.asc link_materials\n"
    "create Mesh mase = tri.ase link_materials\n"
    "create Mesh mmsh = tri.msh link_materials\n"
    "execute DumpMsh { mesh = m3d out_filename = \"out3d.msh\" }\n"
    "execute DumpMsh { mesh = masc out_filename = \"outasc.msh\" export_edges = true }\n"
    "execute DumpMsh { mesh = mase out_filename = \"outase.msh\" export_edges = true material_prefix = \"steel\" }\n"
    "execute DumpMsh { mesh = mmsh out_filename = \"outmsh.msh\" export_edges = true }\n"
    "end\n";

// The outputs, after the header, worked out from the files above: positions
// (x, z, y) for 3d, asc and ase; v = -t for 3d and asc, 1 - v for ase; file
// normals (-x, -z, -y) for ase; polygon normals recomputed as (0,0,1); vertex
// normals none for 3d, computed for asc, as read for ase and msh.
const char* const kOut3d =
    "num_verts 3 num_polys 1 num_edges 0\nverts_list\n"
    "p (0,0,0) uv (0,-0) i 0 n (0,0,0)\np (1,0,0) uv (1,-0) i 0 n (0,0,0)\np (0,1,0) uv (0,1) i 0 n (0,0,0)\n"
    "polys_list\nedges 3 refs 0 1 2 mat_id mat0 n (0,0,1) c (0,0,0)\nedges_list\nend";
// The face corners 0, 1, 2 run around the triangle, so the edges come out as 0-1, 1-2 and 2-0, in
// the order of the AB, BC and CA flags.
const char* const kOutAsc =
    "num_verts 3 num_polys 1 num_edges 3\nverts_list\n"
    "p (0,0,0) uv (0.25,-0.5) i 0 n (0,0,1)\np (1,0,0) uv (0.75,-0.5) i 0 n (0,0,1)\n"
    "p (0,1,0) uv (0.25,0.5) i 0 n (0,0,1)\n"
    "polys_list\nedges 3 refs 0 1 2 mat_id mat0 n (0,0,1) c (0,0,0)\nedges_list\nv1 0 v2 1\nv1 1 v2 2\nv1 2 v2 0\nend";
// The vertex normal (0,-1,0) becomes (-0,-0,1): negating a zero gives a negative zero, and the
// stream prints its sign, so the text must have it too.
const char* const kOutAse =
    "num_verts 3 num_polys 1 num_edges 1\nverts_list\n"
    "p (0,0,0) uv (0.25,0.25) i 262 n (-0,-0,1)\np (1,0,0) uv (0.25,0.25) i 262 n (-0,-0,1)\n"
    "p (0,1,0) uv (0.25,0.25) i 262 n (-0,-0,1)\n"
    "polys_list\nedges 3 refs 0 1 2 mat_id steel0 n (0,0,1) c (0,0,0)\nedges_list\nv1 0 v2 1\nend";
// The intensity 20.5 is written as 20, without its fraction. The polygon's mat_id is mat0 although
// the file said chrome, because the name is made from the prefix and a number.
const char* const kOutMsh =
    "num_verts 3 num_polys 1 num_edges 1\nverts_list\n"
    "p (0,0,0) uv (0,0) i 10 n (0,0,1)\np (1,0,0) uv (1,0) i 20 n (0,0,1)\np (0,1,0) uv (0,1) i 300 n (0,0,1)\n"
    "polys_list\nedges 3 refs 0 1 2 mat_id mat0 n (0,0,1) c (255,128,0)\nedges_list\nv1 2 v2 0\nend";

// The text after the header comment (its date line is the run's now).
std::string bodyOf(const std::string& text) {
  // The search stops at the first line holding only the closing mark and followed by an empty
  // line, which is the end of the header.
  const std::string end = "\n>\n\n";
  const size_t at = text.find(end);
  // Without a header the whole text comes back with a prefix, so the comparison fails and shows
  // what was written.
  return at == std::string::npos ? "(no header) " + text : text.substr(at + end.size());
}

// The names are relative, so this must be called after the run and while the test's demo folder
// still exists.
void expectOutputs() {
  // The first 24 characters end just before the date line, which differs from run to run.
  EXPECT_EQ(readFile("out3d.msh").substr(0, 24), "<\n\tGenerated Mesh file\n\n");
  EXPECT_EQ(bodyOf(readFile("out3d.msh")), kOut3d);
  EXPECT_EQ(bodyOf(readFile("outasc.msh")), kOutAsc);
  EXPECT_EQ(bodyOf(readFile("outase.msh")), kOutAse);
  EXPECT_EQ(bodyOf(readFile("outmsh.msh")), kOutMsh);
}
}  // namespace

TEST(MeshDumpRun, EachFormatFromDiskIsDumped) {
  ScopedDemoDir dir;
  writeFile("tri.3d", kTriangle3d);
  writeFile("tri.asc", kTriangleAsc);
  writeFile("tri.ase", kTriangleAse);
  writeFile("tri.msh", kTriangleMsh);
  RunResult run = runScript(dir, kMain);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // The messages must appear in this order, which also fixes that the meshes load in the order of
  // the script and before the first dump.
  EXPECT_TRUE(logHasInOrder({"create resource m3d - type is Mesh", "load3d : objet created", "3 verts - 1 polys",
                             "load3d : well done", "loadAsc : well done", "loading of Tri #1 in tri.ase",
                             "loadAse : well done", "loadMsh: objet created", "3 verts - 1 polys - 1 edges",
                             "loadMsh : well done", "execute resource DumpMsh", "message : end of demo"}));
  expectOutputs();
}

// No mesh file is written to disk here and the script passed to runScript is empty, so the same
// outputs can only come from the archive's entries.
TEST(MeshDumpRun, EachFormatFromTheArchiveIsDumped) {
  ScopedDemoDir dir;
  writeZip("demo.zip", {{"main.txt", kMain},
                        {"police.pcx", glyphSheetBytes()},
                        {"tri.3d", kTriangle3d},
                        {"tri.asc", kTriangleAsc, false},
                        {"tri.ase", kTriangleAse},
                        {"tri.msh", kTriangleMsh}});
  RunResult run = runScript(dir, "", "ARCHIVE demo.zip");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  expectOutputs();
}

TEST(MeshDumpRun, BadMeshFilesEndTheRunWithTheirError) {
  struct Case {
    const char* file;
    const char* text;
    const char* create;
    const char* message;
  } cases[] = {
      {"bad.msh", "num_verts 1 num_polys 1 num_edges 0\nverts_list\np (0,0,0) uv (0,0) i 0 n (0,0,1)\n"
                  "polys_list\nedges 3 refs 0 0 4 mat_id x n (0,0,1) c (0,0,0)\nedges_list\n",
       "create Mesh m = bad.msh chrome\n", "line 5 of bad.msh: loadMsh: vertex index out of range : 4"},
      {"bad.3d", "t\n2 1\n0 0 0 0 0\n", "create Mesh m = bad.3d chrome\n",
       "line 3 of bad.3d: expecting float, the token was 'end of file'"},
      {"bad.ase", "*GEOMOBJECT {\n*NODE_NAME \"o\"\n*MESH_NUMFACES 2\n", "create Mesh m = bad.ase chrome\n",
       "line 3 of bad.ase: loadAse: face never given : 0"},
      {"cube.3D", "", "create Mesh m = cube.3D chrome\n", "GenMeshs::loadMesh : unknow file extention : cube.3D"},
  };
  // A new folder for each case keeps the log and files of one run out of the next.
  for (const Case& c : cases) {
    ScopedDemoDir dir;
    writeFile(c.file, c.text);
    RunResult run = runScript(dir, std::string("create Material chrome\n") + c.create + "end\n");
    EXPECT_EQ(run.exitStatus, 1) << c.file;
    EXPECT_TRUE(logHasException(c.message)) << c.file;
  }
}
