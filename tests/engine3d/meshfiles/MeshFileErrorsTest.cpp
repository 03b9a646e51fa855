// Minimal bad files per format: each ends in its error, with the position,
// before any mesh is handed out.
#include <gtest/gtest.h>

#include "engine3d/meshfiles/MeshFileFixture.h"

namespace {
// Takes loadError and material from the shared fixture and adds no state, so the table below
// carries everything that differs between the cases.
class MeshFileErrors : public MeshFileFixture {};

// One row of the table: a complete small file, the way to load it and the exact error it must end
// in. A new case needs only a new row.
struct BadFile {
  // The extension decides which reader gets the text. The name also comes back inside the expected
  // message, so the two have to agree.
  const char* name;
  // A std::string and not a char pointer, because two rows hold NUL bytes. Those rows pass their
  // length, 6 and 4, since a plain literal would be cut at the first NUL and the check for 16-bit
  // text would see only part of the bytes.
  std::string text;
  // True when Materials are to be found by the names in the file. Some errors exist only then: an
  // "asc" face without a Material, an "ase" face without *MESH_MTLID, or a name that the
  // repository does not know. A load with a given Material does not need those parts.
  bool linked;
  // The whole text, compared exactly. Most rows include the line of the failing token. At the end
  // of the file it is the line of the last token read, so a final newline does not add one. Failed
  // Material look-ups and a missing "ase" mesh definition carry no line.
  const char* message;
};

const std::string kMshHead = "num_verts 3 num_polys 1 num_edges 1\nverts_list\n"
                             "p (0,0,0) uv (0,0) i 0 n (0,0,1)\np (1,0,0) uv (0,0) i 0 n (0,0,1)\n"
                             "p (0,1,0) uv (0,0) i 0 n (0,0,1)\npolys_list\n";
const std::string kAseHead = "*GEOMOBJECT {\n*NODE_NAME \"o\"\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n"
                             "*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n";
const std::string kAscHead = "title\nTri-mesh, Vertices: 3 Faces: 1\nVertex list:\n"
                             "Vertex 0: X:0 Y:0 Z:0\nVertex 1: X:1 Y:0 Z:0\nVertex 2: X:0 Y:1 Z:0\nFace list:\n";
}  // namespace

TEST_F(MeshFileErrors, EachEndsInItsPositionedError) {
  material("metal");
  const BadFile cases[] = {
      // "3d"
      {"b.3d", "h\n-1 2\n", false, "line 2 of b.3d: load3d: vertex count out of range : -1"},
      {"b.3d", "h\n5000000 1\n", false, "line 2 of b.3d: load3d: vertex count out of range : 5000000"},
      {"b.3d", "h\n1 100\n", false, "line 2 of b.3d: load3d: polygon count out of range : 100"},
      {"b.3d", "h\n3 1\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 1 9\n", false,
       "line 6 of b.3d: load3d: vertex index out of range : 9"},
      {"b.3d", "h\n3 1\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n-1 1 2\n", false,
       "line 6 of b.3d: load3d: vertex index out of range : -1"},
      {"b.3d", "h\n3 1\n0 0 0 0 0\n", false, "line 3 of b.3d: expecting float, the token was 'end of file'"},
      {"b.3d", "h\n1 1\n0 0 0 0 0\n0 0", false, "line 4 of b.3d: expecting int, the token was 'end of file'"},
      {"b.3d", "h\n1 1\nnan 0 0 0 0\n0 0 0\n", false, "line 3 of b.3d: expecting a finite float, the token was 'nan'"},
      {"b.3d", "h\n1 1\n0 0 inf 0 0\n0 0 0\n", false, "line 3 of b.3d: expecting a finite float, the token was 'inf'"},
      {"b.3d", std::string("\xFF\xFEh\0\n\0", 6), false,
       "line 1 of b.3d: Tokenizer: UTF-16 or NUL bytes, the text must be 8-bit : b.3d"},
      // "asc"
      {"b.asc", "title\nTri-mesh, Vertices: -4 Faces: 1\n", false, "line 2 of b.asc: loadAsc: vertex count out of range : -4"},
      {"b.asc", "title\nTri-mesh, Vertices: 3 Faces: 1500000\n", false,
       "line 2 of b.asc: loadAsc: polygon count out of range : 1500000"},
      {"b.asc", "title\nnothing here\n", false, "line 2 of b.asc: expected token is ':' the token was 'end of file'"},
      {"b.asc", "title\nTri-mesh, Vertices: 3 Faces: 1\nVertex list:\nVertex 0: X:0 Y:0 Z:0\n", false,
       "line 4 of b.asc: expected token is 'Vertex' the token was 'end of file'"},
      {"b.asc", kAscHead + "Face 0: A:0 B:3 C:1 AB:1 BC:1 CA:1\n", false,
       "line 8 of b.asc: loadAsc: vertex index out of range : 3"},
      {"b.asc", kAscHead + "Face 0: A:0 B:1 C:2 AB:1 BC:1\n", false,
       "line 8 of b.asc: expected token is 'CA' the token was 'end of file'"},
      {"b.asc", kAscHead + "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\nSmoothing: 1\n", true,
       "line 9 of b.asc: loadAsc: face without a Material : 0"},
      {"b.asc", kAscHead + "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\nMaterial:\"missing\"\n", true,
       "Repository::aquire: resource not found : missing"},
      // "ase"
      {"b.ase", "*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n}\n", false, "loadAse: Mesh definition not found in b.ase"},
      {"b.ase", "*SCENE {\n}\n*GEOMOBJECT", false, "loadAse: Mesh definition not found in b.ase"},
      {"b.ase", "*GEOMOBJECT {\n*NODE_NAME \"o\"\n*MESH_VERTEX 0 1 2 3\n", false,
       "line 3 of b.ase: loadAse: list before its count : *MESH_VERTEX"},
      {"b.ase", "*GEOMOBJECT {\n*NODE_NAME \"o\"\n*MESH_TVERT 0 1 2\n*MESH_NUMTVERTEX 1\n", false,
       "line 3 of b.ase: loadAse: list before its count : *MESH_TVERT"},
      {"b.ase", "*GEOMOBJECT {\n*NODE_NAME \"o\"\n*MESH_FACE 0: A: 0\n", false,
       "line 3 of b.ase: loadAse: list before its count : *MESH_FACE"},
      {"b.ase", "*GEOMOBJECT {\n*NODE_NAME \"o\"\n*MESH_NUMFACES 2000000\n", false,
       "line 3 of b.ase: loadAse: face count out of range : 2000000"},
      {"b.ase", "*GEOMOBJECT {\n*NODE_NAME \"o\"\n*MESH_NUMVERTEX -1\n", false,
       "line 3 of b.ase: loadAse: vertex count out of range : -1"},
      {"b.ase", kAseHead + "*MESH_VERTEX 3 0 0 0\n", false, "line 9 of b.ase: loadAse: vertex number out of range : 3"},
      {"b.ase", kAseHead + "*MESH_FACE 1: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\n", false,
       "line 9 of b.ase: loadAse: face number out of range : 1"},
      {"b.ase", kAseHead + "*MESH_FACE 0: A: 0 B: 5 C: 2 AB: 1 BC: 1 CA: 1\n", false,
       "line 9 of b.ase: loadAse: vertex index out of range : 5"},
      {"b.ase", kAseHead + "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_MTLID 16\n", true,
       "line 9 of b.ase: loadAse: material number out of range (0 to 15) : 16"},
      {"b.ase", kAseHead + "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_MTLID -1\n", true,
       "line 9 of b.ase: loadAse: material number out of range (0 to 15) : -1"},
      {"b.ase", kAseHead + "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\n", true,
       "line 9 of b.ase: expected token is '*MESH_MTLID' the token was 'end of file'"},
      {"b.ase", kAseHead + "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_MTLID 1\n", true,
       "Repository::aquire: resource not found : "},
      {"b.ase", kAseHead + "*MESH_NUMTVERTEX 1\n*MESH_TVERT 0 0 0\n*MESH_TFACE 0 0 1 0\n", false,
       "line 11 of b.ase: loadAse: texture vertex index out of range : 1"},
      {"b.ase", kAseHead + "*MESH_NUMCVERTEX 1\n*MESH_VERTCOL 0 1 1 1\n*MESH_CFACE 0 0 0 2\n", false,
       "line 11 of b.ase: loadAse: color vertex index out of range : 2"},
      {"b.ase", kAseHead + "*MESH_FACENORMAL 0 0 0 1\n*MESH_VERTEXNORMAL 0 0 0 1\n*MESH_FACE 0: A: 0\n", false,
       "line 11 of b.ase: expected token is '*MESH_VERTEXNORMAL' the token was '*MESH_FACE'"},
      {"b.ase", kAseHead + "}\n*MATERIAL_REF 0\n}\n", false, "line 10 of b.ase: loadAse: face never given : 0"},
      {"b.ase", kAseHead + "*MESH_VERTEX 0 1", false, "line 9 of b.ase: expecting float, the token was 'end of file'"},
      {"b.ase", std::string("\xFE\xFF\0*", 4), false,
       "line 1 of b.ase: Tokenizer: UTF-16 or NUL bytes, the text must be 8-bit : b.ase"},
      // "msh"
      {"b.msh", "num_verts 3 num_polys 1 num_edges 9000000\n", false,
       "line 1 of b.msh: loadMsh: edge count out of range : 9000000"},
      {"b.msh", "num_verts 300 num_polys 1 num_edges 0\n", false,
       "line 1 of b.msh: loadMsh: vertex count out of range : 300"},
      {"b.msh", "num_verts 3 num_polys -2 num_edges 0\n", false,
       "line 1 of b.msh: loadMsh: polygon count out of range : -2"},
      {"b.msh", kMshHead + "edges 2 refs 0 1 mat_id m n (0,0,1) c (0,0,0)\n", false,
       "line 7 of b.msh: loadMsh: corner count out of range (3 to 8) : 2"},
      {"b.msh", kMshHead + "edges 9 refs 0 1 2 0 1 2 0 1 2 mat_id m n (0,0,1) c (0,0,0)\n", false,
       "line 7 of b.msh: loadMsh: corner count out of range (3 to 8) : 9"},
      {"b.msh", kMshHead + "edges 3 refs 0 1 3 mat_id m n (0,0,1) c (0,0,0)\n", false,
       "line 7 of b.msh: loadMsh: vertex index out of range : 3"},
      {"b.msh", kMshHead + "edges 3 refs 0 1 2 mat_id m n (0,0,1) c (0,0,0)\nedges_list\nv1 0 v2 7\n", false,
       "line 9 of b.msh: loadMsh: vertex index out of range : 7"},
      {"b.msh", kMshHead + "edges 3 refs 0 1 2 mat_id m n (0,0,1) c (0,0,0)\n", false,
       "line 7 of b.msh: expected token is 'edges_list' the token was 'end of file'"},
      {"b.msh", kMshHead + "edges 3 refs 0 1 2 mat_id m n (0,0,1) c (nan,0,0)\n", false,
       "line 7 of b.msh: expecting a finite float, the token was 'nan'"},
      {"b.msh", kMshHead + "edges 3 refs 0 1 2 mat_id", false,
       "line 7 of b.msh: loadMsh: Material name missing : end of file"},
      {"b.msh", kMshHead + "edges 3 refs 0 1 2 mat_id nomat n (0,0,1) c (0,0,0)\n", true,
       "Repository::aquire: resource not found : nomat"},
      {"b.msh", "num_verts 3 num_polys 1 num_edges 0\nverts_list\np (0,0,0) uv (0,0) i 0 n (0,0,1)\n", false,
       "line 3 of b.msh: expected token is 'p' the token was 'end of file'"},
  };
  // EXPECT and not ASSERT, so one wrong message does not hide the rows after it. Rows of a format
  // share one file name, so the input text is printed to tell which of them failed.
  for (const BadFile& c : cases) EXPECT_EQ(loadError(c.name, c.text, c.linked), c.message) << c.text;
}
