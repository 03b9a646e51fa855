// The four mesh file readers on small hand-written files: what each field
// becomes, the Materials linked, the log lines and the dispatch.
#include <gtest/gtest.h>

#include "engine3d/meshfiles/MeshFileFixture.h"
#include "support/MeshBuilder.h"

namespace {
// Each test gets a fixture of its own, so the files and Materials one test stores are not there
// for the next.
class MeshFiles : public MeshFileFixture {};

// The three components are checked with EXPECT, so one wrong axis does not hide the other two, and
// `what` names the field in the failure text.
void expectVector(const Vector3& actual, const Vector3& expected, const char* what) {
  EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
  EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
  EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

// The corners of polygon p as vertex numbers, the repeat of corner 0 included.
std::vector<int> cornersOf(const Mesh& mesh, int p) {
  std::vector<int> corners;
  const MeshPolygon& polygon = mesh.polys[p];
  // A polygon with `count` corners has count + 1 entries in `vertices`, hence the <=. Subtracting
  // mesh.verts turns a vertex pointer into its number.
  for (int k = 0; k <= polygon.count; ++k) corners.push_back(static_cast<int>(polygon.vertices[k] - mesh.verts));
  return corners;
}

std::vector<std::pair<int, int>> edgesOf(const Mesh& mesh) {
  std::vector<std::pair<int, int>> edges;
  // The loop stops at nbrEdges, the edges filled in, because allocatedEdges can be larger: the
  // "asc" triangles below fill 3 of 6. Entries past nbrEdges must not be read here.
  for (int k = 0; k < mesh.nbrEdges; ++k)
    edges.emplace_back(static_cast<int>(mesh.edges[k].v1 - mesh.verts), static_cast<int>(mesh.edges[k].v2 - mesh.verts));
  return edges;
}

// After a free text line come the vertex and polygon counts, then five numbers for each vertex and
// three corner numbers for the polygon. The words after the first vertex check that the rest of
// such a line is skipped before the next vertex is read.
const char* const kCube3d =
    "a cube face, exported\n"
    "3 1\n"
    "1 2 3 0.5 0.25 trailing words\n"
    "0 0 0 0 0\n"
    "4 5 6 1 -1\n"
    "0 2 1\n";

// A triangle in "asc" form: vertex lines, then face lines each followed by
// other lines (smoothing, Material).
const char* const kTriangleAsc =
    "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n"
    "\n"
    "Named object: \"Tri01\"\n"
    "Tri-mesh, Vertices: 4     Faces: 2\n"
    "Mapped\n"
    "Vertex list:\n"
    "Vertex 0:  X:1     Y:2     Z:3     U:0.25     V:0.5\n"
    "Vertex 1:  X:0     Y:0     Z:0     U:0     V:0\n"
    "Vertex 2:  X:1     Y:0     Z:0     U:1     V:0\n"
    "Vertex 3:  X:0     Y:1     Z:0     U:0     V:1\n"
    "Face list:\n"
    "Face 0:    A:0 B:1 C:2 AB:1 BC:0 CA:1\n"
    "Material:\"metal #2\"\n"
    "Smoothing:  1\n"
    "Face 1:    A:1 B:2 C:3 AB:0 BC:1 CA:0\n"
    "Smoothing:  1\n"
    "Material:\"metal #2\"\n";
}  // namespace

// The second and third coordinates change places, so 1 2 3 is read as (1, 3, 2). The last texture
// number changes sign: 0.25 becomes v = -0.25 and -1 becomes v = 1.
TEST_F(MeshFiles, ThreeDimensionalFileSwapsAxesAndNegatesT) {
  Material* chrome = material("chrome");
  auto mesh = loadWith("cube.3d", kCube3d, chrome);
  // The counts are asserted, not just expected, because the lines below index verts and polys and
  // would read outside the arrays if the reader had produced fewer.
  ASSERT_EQ(mesh->nbrVerts, 3);
  ASSERT_EQ(mesh->nbrPolys, 1);
  EXPECT_EQ(mesh->nbrEdges, 0);
  expectVector(mesh->verts[0].position, {1, 3, 2}, "position");
  EXPECT_FLOAT_EQ(mesh->verts[0].u, 0.5f);
  EXPECT_FLOAT_EQ(mesh->verts[0].v, -0.25f);
  EXPECT_FLOAT_EQ(mesh->verts[2].v, 1.0f);
  EXPECT_EQ(cornersOf(*mesh, 0), (std::vector<int>{0, 2, 1, 0}));
  EXPECT_EQ(mesh->polys[0].count, 3);
  EXPECT_EQ(mesh->polys[0].material, chrome);
  EXPECT_TRUE(logHasInOrder({"load3d : objet created", "3 verts - 1 polys", "load3d : well done"}));
}

TEST_F(MeshFiles, AscFileEdgesMaterialsAndMapping) {
  // The Material has to be stored before the load, since linking looks it up by the quoted name in
  // the file. That name contains a blank, so the reader has to take all the text between the
  // quotes.
  Material* metal = material("metal #2");
  auto linked = loadLinked("tri.asc", kTriangleAsc);
  ASSERT_EQ(linked->nbrPolys, 2);
  EXPECT_EQ(cornersOf(*linked, 0), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(cornersOf(*linked, 1), (std::vector<int>{1, 2, 3, 1}));
  // AB 1, BC 0, CA 1: (corner 0, corner 1) then (corner 2, corner 0); then BC of face 1.
  EXPECT_EQ(edgesOf(*linked), (std::vector<std::pair<int, int>>{{0, 1}, {2, 0}, {2, 3}}));
  // Room is reserved for three edges per face, 2 * 3 = 6, although only three of the flags in the
  // text are 1.
  EXPECT_EQ(linked->allocatedEdges, 6);
  EXPECT_EQ(linked->polys[0].material, metal);
  EXPECT_EQ(linked->polys[1].material, metal);
  // The axes are exchanged before the face normals are computed. Corners 1, 2 and 3 become
  // (0,0,0), (1,0,0) and (0,0,1), and (1,0,0) x (0,0,1) = (0,-1,0), the normal expected for face 1
  // below.
  expectVector(linked->verts[0].position, {1, 3, 2}, "position");
  EXPECT_FLOAT_EQ(linked->verts[0].u, 0.25f);
  EXPECT_FLOAT_EQ(linked->verts[0].v, -0.5f);
  // The reader computes the face normals: face 1 lies in the plane y = 0.
  expectVector(linked->polys[1].normal, {0, -1, 0}, "face normal");
  EXPECT_TRUE(logHasInOrder({"loadAsc: objet created", "4 verts - 2 polys", "loadAsc : well done"}));

  Material* given = material("given");
  // With a Material passed in, both polygons take it even though their lines in the text still
  // name "metal #2".
  auto withGiven = loadWith("tri.asc", kTriangleAsc, given);
  EXPECT_EQ(withGiven->polys[0].material, given);
  EXPECT_EQ(withGiven->polys[1].material, given);

  // Without "Mapped" the reader leaves u and v alone (they start at 0).
  std::string unmapped = kTriangleAsc;
  // If a pattern is not found, find returns npos and replace throws std::out_of_range, so a change
  // to kTriangleAsc that breaks these edits stops the test. The 7 is the length of "Mapped" plus
  // its newline.
  unmapped.replace(unmapped.find("Mapped\n"), 7, "");
  for (const char* uv : {"     U:0.25     V:0.5", "     U:0     V:0", "     U:1     V:0", "     U:0     V:1"})
    unmapped.replace(unmapped.find(uv), std::string(uv).size(), "");
  // The vertex lines now end after Z, so this load also shows that an unmapped file needs no
  // texture columns.
  auto plain = loadWith("plain.asc", unmapped, given);
  EXPECT_FLOAT_EQ(plain->verts[0].u, 0.0f);
  EXPECT_FLOAT_EQ(plain->verts[0].v, 0.0f);
  expectVector(plain->verts[0].position, {1, 3, 2}, "position");
}

TEST_F(MeshFiles, AscWithAnEmptyCountStopsAfterTheVertexListLine) {
  // One zero count is enough to leave the whole Mesh empty, whichever count it is and whatever the
  // other says. The garbage vertex line would be met only by a reader that went on past "Vertex
  // list:".
  for (const char* header : {"Tri-mesh, Vertices: 0 Faces: 5\n", "Tri-mesh, Vertices: 3 Faces: 0\n"}) {
    auto mesh = loadWith("e.asc", std::string("title\n") + header + "Vertex list:\nVertex 0: garbage\n", material("m"));
    EXPECT_EQ(mesh->nbrVerts, 0) << header;
    EXPECT_EQ(mesh->nbrPolys, 0) << header;
    EXPECT_EQ(mesh->verts, nullptr) << header;
  }
}

// Unlike the "3d" and "asc" readers, this one keeps the axes and the sign of v. The four vertex
// lines differ in their blanks to show that spacing around brackets and commas does not matter,
// and i is kept as a float outside 0 to 255 too.
TEST_F(MeshFiles, MshFieldsAsWritten) {
  Material* given = material("given");
  const char* text =
      "< a header comment >\n"
      "num_verts 4 num_polys 1 num_edges 0\n"
      "verts_list\n"
      "# a comment line\n"
      "p (1,2,3) uv (0.5,0.25) i 200 n (0,0,1)\n"
      "p ( 4 , 5 , 6 ) uv ( 1 , 0 ) i 12.75 n ( 1 , 0 , 0 )\n"
      "p(0,0,0)uv(0,0)i 0 n(0,1,0)\n"
      "p (1,1,1) uv (1,1) i -3 n (0,0,-1)\n"
      "polys_list\n"
      "edges 4 refs 0 1 2 3 mat_id anything n (9,9,9) c (300,-5,12.9)\n"
      "edges_list\n";
  auto mesh = loadWith("quad.msh", text, given);
  ASSERT_EQ(mesh->nbrVerts, 4);
  expectVector(mesh->verts[0].position, {1, 2, 3}, "no exchange of axes");
  expectVector(mesh->verts[1].position, {4, 5, 6}, "blanks around the vector");
  expectVector(mesh->verts[2].normal, {0, 1, 0}, "no blanks at all");
  EXPECT_FLOAT_EQ(mesh->verts[0].u, 0.5f);
  EXPECT_FLOAT_EQ(mesh->verts[0].v, 0.25f);
  EXPECT_FLOAT_EQ(mesh->verts[0].i, 200.0f);
  EXPECT_FLOAT_EQ(mesh->verts[1].i, 12.75f);
  EXPECT_FLOAT_EQ(mesh->verts[3].i, -3.0f);
  expectVector(mesh->verts[1].normal, {1, 0, 0}, "vertex normal");
  EXPECT_EQ(cornersOf(*mesh, 0), (std::vector<int>{0, 1, 2, 3, 0}));
  // Each colour part is limited to 0..255 and loses its fraction before packing as 0x00RRGGBB: 300
  // gives FF, -5 gives 00 and 12.9 gives 12, or 0C.
  EXPECT_EQ(mesh->polys[0].color, 0x00FF000Cu);
  // No Material called "anything" is stored, so this also shows that mat_id is not looked up when
  // a Material is given.
  EXPECT_EQ(mesh->polys[0].material, given);
  EXPECT_EQ(mesh->nbrEdges, 0);
  EXPECT_TRUE(logHasInOrder({"loadMsh: objet created", "4 verts - 1 polys - 0 edges", "loadMsh : well done"}));
}

TEST_F(MeshFiles, MshLinksMaterialsAndReadsEdges) {
  Material* a = material("a");
  Material* b = material("b");
  const char* text =
      "num_verts 3 num_polys 2 num_edges 2\n"
      "verts_list\n"
      "p (0,0,0) uv (0,0) i 0 n (0,0,1)\n"
      "p (1,0,0) uv (0,0) i 0 n (0,0,1)\n"
      "p (0,1,0) uv (0,0) i 0 n (0,0,1)\n"
      "polys_list\n"
      "edges 3 refs 0 1 2 mat_id a n (0,0,1) c (255,128,0)\n"
      "edges 3 refs 2 1 0 mat_id b n (0,0,1) c (0,0,0)\n"
      "edges_list\n"
      "v1 0 v2 1\n"
      "v1 2 v2 0\n"
      "end\n";
  std::vector<std::string> names;
  writeFile("two.msh", text);
  // The optional second argument receives the Material names read from mat_id, here in polygon
  // order.
  auto mesh = GenMeshs().loadMeshMaterial("two.msh", &names);
  EXPECT_EQ(mesh->polys[0].material, a);
  EXPECT_EQ(mesh->polys[1].material, b);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(mesh->polys[0].color, 0x00FF8000u);
  // These edges come from the v1/v2 lines under edges_list and keep the order and direction
  // written there; the number after "edges" in a polygon line is its corner count.
  EXPECT_EQ(edgesOf(*mesh), (std::vector<std::pair<int, int>>{{0, 1}, {2, 0}}));
}

// Matching is case-sensitive and starts at the first dot, so "ship.old.asc" has the extension
// "old.asc" and is refused. The files are written beforehand so that a missing file cannot be the
// cause of these errors.
TEST_F(MeshFiles, DispatchByTheTextAfterTheFirstDot) {
  writeFile("cube.3D", kCube3d);
  writeFile("ship.old.asc", kTriangleAsc);
  writeFile("cube", kCube3d);
  writeFile("cube.3d", kCube3d);
  Material* m = material("m");
  EXPECT_EQ(errorOf([&] { GenMeshs().loadMesh("cube.3D", m); }),
            "GenMeshs::loadMesh : unknow file extention : cube.3D");
  EXPECT_EQ(errorOf([&] { GenMeshs().loadMesh("ship.old.asc", m); }),
            "GenMeshs::loadMesh : unknow file extention : ship.old.asc");
  EXPECT_EQ(errorOf([&] { GenMeshs().loadMesh("cube", m); }), "GenMeshs::loadMesh : unknow file extention : cube");
  // The extension "3d" is accepted by loadMesh but not here: its text has no Material names to
  // link.
  EXPECT_EQ(errorOf([&] { GenMeshs().loadMeshMaterial("cube.3d"); }),
            "GenMeshs::loadMeshMaterial : unknow file extention : cube.3d");
  EXPECT_EQ(errorOf([&] { GenMeshs().loadMeshMaterial("cube.3D"); }),
            "GenMeshs::loadMeshMaterial : unknow file extention : cube.3D");
  // The one file not written has a known extension, so the dispatch succeeds and the error comes
  // from opening it.
  EXPECT_EQ(errorOf([&] { GenMeshs().loadMesh("none.msh", m); }), "Could not open file none.msh on disk");
}

// One quad in each format (two triangles where the format holds triangles
// only, the axes as each stores them) carries the positions and texture
// coordinates of the quad the test builder makes.
TEST_F(MeshFiles, OneQuadInEachFormatMatchesTheBuiltQuad) {
  const std::unique_ptr<Mesh> quad = makeQuadMesh(1.0f);
  struct Case {
    const char* name;
    std::string text;
    // Since a triangle format splits the quad into 0 1 2 and 0 2 3, this table maps each polygon
    // corner back to a corner of the built quad.
    std::vector<std::vector<int>> triangles;  // the quad's corners of each polygon
  } cases[] = {
      {"q.3d", "quad\n4 2\n-1 0 -1 0 0\n1 0 -1 1 0\n1 0 1 1 -1\n-1 0 1 0 -1\n0 1 2\n0 2 3\n", {{0, 1, 2}, {0, 2, 3}}},
      {"q.asc",
       "title\nTri-mesh, Vertices: 4 Faces: 2\nMapped\nVertex list:\n"
       "Vertex 0: X:-1 Y:0 Z:-1 U:0 V:0\nVertex 1: X:1 Y:0 Z:-1 U:1 V:0\n"
       "Vertex 2: X:1 Y:0 Z:1 U:1 V:-1\nVertex 3: X:-1 Y:0 Z:1 U:0 V:-1\n"
       "Face list:\nFace 0: A:0 B:1 C:2 AB:1 BC:1 CA:0\nFace 1: A:0 B:2 C:3 AB:0 BC:1 CA:1\n",
       {{0, 1, 2}, {0, 2, 3}}},
      {"q.ase",
       "*GEOMOBJECT {\n*NODE_NAME \"Quad\"\n*MESH {\n*MESH_NUMVERTEX 4\n*MESH_NUMFACES 2\n"
       "*MESH_VERTEX 0 -1 0 -1\n*MESH_VERTEX 1 1 0 -1\n*MESH_VERTEX 2 1 0 1\n*MESH_VERTEX 3 -1 0 1\n"
       "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0\n*MESH_FACE 1: A: 0 B: 2 C: 3 AB: 0 BC: 1 CA: 1\n"
       "*MESH_NUMTVERTEX 4\n*MESH_TVERT 0 0 1 0\n*MESH_TVERT 1 1 1 0\n*MESH_TVERT 2 1 0 0\n*MESH_TVERT 3 0 0 0\n"
       "*MESH_TFACE 0 0 1 2\n*MESH_TFACE 1 0 2 3\n}\n*MATERIAL_REF 0\n}\n",
       {{0, 1, 2}, {0, 2, 3}}},
      {"q.msh",
       "num_verts 4 num_polys 1 num_edges 0\nverts_list\n"
       "p (-1,-1,0) uv (0,0) i 0 n (0,0,1)\np (1,-1,0) uv (1,0) i 0 n (0,0,1)\n"
       "p (1,1,0) uv (1,1) i 0 n (0,0,1)\np (-1,1,0) uv (0,1) i 0 n (0,0,1)\n"
       "polys_list\nedges 4 refs 0 1 2 3 mat_id m n (0,0,1) c (0,0,0)\nedges_list\n",
       {{0, 1, 2, 3}}},
  };
  // The texts differ so that the results agree. For the corner (1, 1, 0) with v = 1, the "3d" and
  // "asc" texts hold 1 0 1 and -1, the "ase" text holds 1 0 1 and 0, and the "msh" text holds the
  // values unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = loadWith(c.name, c.text, material("m"));
    ASSERT_EQ(mesh->nbrPolys, static_cast<int>(c.triangles.size()));
    for (size_t p = 0; p < c.triangles.size(); ++p) {
      const MeshPolygon& polygon = mesh->polys[p];
      ASSERT_EQ(polygon.count, static_cast<int>(c.triangles[p].size()));
      for (size_t k = 0; k < c.triangles[p].size(); ++k) {
        // Vertices are reached through the polygon and not by their index in mesh->verts, so a
        // reader may number or duplicate them in its own way and still match.
        const MeshVertex& read = *polygon.vertices[k];
        const MeshVertex& built = quad->verts[c.triangles[p][k]];
        expectVector(read.position, built.position, "position");
        EXPECT_FLOAT_EQ(read.u, built.u);
        EXPECT_FLOAT_EQ(read.v, built.v);
      }
      // This compares pointers: the closing entry has to be the very vertex of corner 0, not an
      // equal copy.
      EXPECT_EQ(polygon.vertices[polygon.count], polygon.vertices[0]);
    }
  }
}
