// The "ase" reader on small hand-written scenes: the Material table and its
// three cases, the axis conventions, the per-face vertices and the edges.
#include <gtest/gtest.h>

#include <sstream>

#include "engine3d/meshfiles/MeshFileFixture.h"

namespace {
// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class MeshFileAse : public MeshFileFixture {};

// A Material list: one standard Material numbered 0 named `first`, or a
// "Multi/Sub-Object" one with the sub-materials hull and glass.
std::string materialList(bool multi, const std::string& first = "steel") {
  std::ostringstream out;
  out << "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n";
  if (multi) {
    // The position in this list is what a face's MTLID selects: 0 is hull and 1 is glass. `first`
    // is not used in this branch.
    out << "\t\t*MATERIAL_NAME \"Multi #1\"\n\t\t*MATERIAL_CLASS \"Multi/Sub-Object\"\n"
           "\t\t*NUMSUBMTLS 2\n"
           "\t\t*SUBMATERIAL 0 {\n\t\t\t*MATERIAL_NAME \"hull\"\n\t\t\t*MATERIAL_CLASS \"Standard\"\n\t\t}\n"
           "\t\t*SUBMATERIAL 1 {\n\t\t\t*MATERIAL_NAME \"glass\"\n\t\t\t*MATERIAL_CLASS \"Standard\"\n\t\t}\n";
  } else {
    out << "\t\t*MATERIAL_NAME \"" << first << "\"\n\t\t*MATERIAL_CLASS \"Standard\"\n";
  }
  out << "\t}\n}\n";
  return out.str();
}

// One object of one triangle on the file vertices (1,2,3), (0,0,0), (1,0,0),
// with texture vertices, a white colour vertex and file normals (0,0,1).
std::string oneTriangle(int materialRef, int mtlid, const std::string& materials) {
  // The two numbers act at different places: mtlid ends the face line, while materialRef belongs
  // to the object and comes only after its mesh is closed. The corners use texture vertices 0, 1,
  // 1 and colour vertices 0, 1, 0.
  std::ostringstream out;
  out << "*3DSMAX_ASCIIEXPORT 200\n*COMMENT \"made by hand\"\n" << materials
      << "*GEOMOBJECT {\n\t*NODE_NAME \"Box #1\"\n\t*MESH {\n"
         "\t\t*TIMEVALUE 0\n\t\t*MESH_NUMVERTEX 3\n\t\t*MESH_NUMFACES 1\n"
         "\t\t*MESH_VERTEX_LIST {\n"
         "\t\t\t*MESH_VERTEX 0\t1.0000\t2.0000\t3.0000\n"
         "\t\t\t*MESH_VERTEX 1\t0.0000\t0.0000\t0.0000\n"
         "\t\t\t*MESH_VERTEX 2\t1.0000\t0.0000\t0.0000\n\t\t}\n"
         "\t\t*MESH_FACE_LIST {\n"
         "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    0 CA:    1\t *MESH_SMOOTHING 1 \t*MESH_MTLID "
      << mtlid
      << "\n\t\t}\n"
         "\t\t*MESH_NUMTVERTEX 2\n\t\t*MESH_TVERTLIST {\n"
         "\t\t\t*MESH_TVERT 0\t0.2500\t0.7500\t0.0000\n\t\t\t*MESH_TVERT 1\t1.0000\t1.0000\t0.0000\n\t\t}\n"
         "\t\t*MESH_NUMTVFACES 1\n\t\t*MESH_TFACELIST {\n\t\t\t*MESH_TFACE 0\t0\t1\t1\n\t\t}\n"
         "\t\t*MESH_NUMCVERTEX 2\n\t\t*MESH_CVERTLIST {\n"
         "\t\t\t*MESH_VERTCOL 0\t1.0000\t1.0000\t1.0000\n\t\t\t*MESH_VERTCOL 1\t0.0000\t1.0000\t0.0000\n\t\t}\n"
         "\t\t*MESH_NUMCVFACES 1\n\t\t*MESH_CFACELIST {\n\t\t\t*MESH_CFACE 0\t0\t1\t0\n\t\t}\n"
         "\t\t*MESH_NORMALS {\n"
         "\t\t\t*MESH_FACENORMAL 0\t0.0000\t0.0000\t1.0000\n"
         "\t\t\t\t*MESH_VERTEXNORMAL 0\t0.0000\t0.0000\t1.0000\n"
         "\t\t\t\t*MESH_VERTEXNORMAL 1\t1.0000\t0.0000\t0.0000\n"
         "\t\t\t\t*MESH_VERTEXNORMAL 2\t0.0000\t1.0000\t0.0000\n\t\t}\n"
         "\t}\n\t*PROP_MOTIONBLUR 0\n\t*MATERIAL_REF "
      << materialRef << "\n}\n";
  return out.str();
}

// Compares each component with a tolerance of a few float steps, so -0 matches 0 after the sign
// changes of the normals. `what` tells which vector failed.
void expectVector(const Vector3& actual, const Vector3& expected, const char* what) {
  EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
  EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
  EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}
}  // namespace

TEST_F(MeshFileAse, FieldsFollowTheAxisConventions) {
  Material* given = material("given");
  auto mesh = loadWith("box.ase", oneTriangle(0, 0, materialList(false)), given);
  ASSERT_EQ(mesh->nbrVerts, 3);
  ASSERT_EQ(mesh->nbrPolys, 1);
  const MeshPolygon& face = mesh->polys[0];
  EXPECT_EQ(face.count, 3);
  // Each corner gets a vertex of its own, stored in face order, because texture, colour and normal
  // may differ from face to face at the same file vertex.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(face.vertices[k], &mesh->verts[k]);
  // The slot after the last corner repeats the first one, so side k runs from vertices[k] to
  // vertices[k + 1] even for the closing side.
  EXPECT_EQ(face.vertices[3], &mesh->verts[0]);
  EXPECT_EQ(face.material, given);
  // y and z change places: the file's (1, 2, 3) is stored as (1, 3, 2). Normals are swapped in the
  // same way and also negated, so (0, 0, 1) becomes (0, -1, 0).
  expectVector(mesh->verts[0].position, {1, 3, 2}, "position (x, z, y)");
  expectVector(face.normal, {0, -1, 0}, "face normal (-x, -z, -y)");
  expectVector(mesh->verts[0].normal, {0, -1, 0}, "vertex normal 0");
  expectVector(mesh->verts[1].normal, {-1, 0, 0}, "vertex normal 1");
  expectVector(mesh->verts[2].normal, {0, 0, -1}, "vertex normal 2");
  EXPECT_FLOAT_EQ(mesh->verts[0].u, 0.25f);
  // v is flipped, 1 - 0.75 = 0.25, while u is kept. Corner 1 has 1.0 in the file and so ends at 0.
  EXPECT_FLOAT_EQ(mesh->verts[0].v, 0.25f);
  EXPECT_FLOAT_EQ(mesh->verts[1].u, 1.0f);
  EXPECT_FLOAT_EQ(mesh->verts[1].v, 0.0f);
  // The colour becomes one intensity: weighted channels times 255. The weights add up to 1.03, so
  // white gives 1.03 * 255 = 262.65, which is not clamped to 255. Pure green gives its own weight,
  // 0.59.
  EXPECT_FLOAT_EQ(mesh->verts[0].i, 262.65f);  // white, kept as read
  EXPECT_FLOAT_EQ(mesh->verts[1].i, 0.59f * 255.0f);
  // AB 1, BC 0, CA 1.
  ASSERT_EQ(mesh->nbrEdges, 2);
  // Only sides with flag 1 become edges, packed without gaps. AB joins corners 0 and 1, BC is
  // skipped, and CA is therefore edge 1, from corner 2 back to corner 0.
  EXPECT_EQ(mesh->edges[0].v1, &mesh->verts[0]);
  EXPECT_EQ(mesh->edges[0].v2, &mesh->verts[1]);
  EXPECT_EQ(mesh->edges[1].v1, &mesh->verts[2]);
  EXPECT_EQ(mesh->edges[1].v2, &mesh->verts[0]);
  EXPECT_TRUE(logHasInOrder({"loading of Box #1 in box.ase", "allocating vertices [3]", "mesh created: 1 faces",
                             "allocating texture vertices [2]", "allocating color/intensity vertices [2]",
                             "loadAse : well done"}));
}

TEST_F(MeshFileAse, TheThreeMaterialCases) {
  Material* steel = material("steel #3");
  Material* defaultMat = material("default_mat");
  Material* glass = material("glass");
  // Present so that choosing sub-material 0 by mistake shows up as a wrong pointer and not as a
  // missing resource.
  material("hull");
  struct Case {
    const char* what;
    std::string text;
    Material* expected;
  } cases[] = {
      {"standard Material 0, MTLID 0", oneTriangle(0, 0, materialList(false, "steel #3")), steel},
      {"object's Material 2, MTLID 0", oneTriangle(2, 0, materialList(false, "steel #3")), defaultMat},
      {"sub-material 1", oneTriangle(0, 1, materialList(true)), glass},
  };
  for (const Case& c : cases) {
    // The Material is found by name in the repository. An object reference of 2 matches no entry
    // of the list, which holds only number 0, and falls back to default_mat.
    auto mesh = loadLinked("m.ase", c.text);
    EXPECT_EQ(mesh->polys[0].material, c.expected) << c.what;
  }
}

TEST_F(MeshFileAse, TwelveFacesGiveThirtySixVertices) {
  std::ostringstream out;
  out << "*GEOMOBJECT {\n*NODE_NAME \"Cube\"\n*MESH {\n*MESH_NUMVERTEX 8\n*MESH_NUMFACES 12\n";
  // The three bits of v are the cube corner's x, y and z: v = 5 is binary 101 and gives (1, 0, 1).
  for (int v = 0; v < 8; ++v) out << "*MESH_VERTEX " << v << " " << (v & 1) << " " << (v >> 1 & 1) << " " << (v >> 2) << "\n";
  int flags = 0;
  for (int f = 0; f < 12; ++f) {
    // AB is set on the 6 odd faces, BC on all 12 and CA on faces 0, 3, 6 and 9, so `flags` ends at
    // 22 edges.
    const int ab = f % 2, bc = 1, ca = f % 3 == 0;
    flags += ab + bc + ca;
    out << "*MESH_FACE " << f << ": A: " << f % 8 << " B: " << (f + 1) % 8 << " C: " << (f + 2) % 8 << " AB: " << ab
        << " BC: " << bc << " CA: " << ca << " *MESH_SMOOTHING 1 *MESH_MTLID 0\n";
  }
  out << "}\n*MATERIAL_REF 0\n}\n";
  Material* steel = material("steel");
  auto mesh = loadLinked("cube.ase", out.str().insert(0, materialList(false)));
  EXPECT_EQ(mesh->polys[5].material, steel);
  EXPECT_EQ(mesh->nbrVerts, 36);
  EXPECT_EQ(mesh->nbrPolys, 12);
  EXPECT_EQ(mesh->nbrEdges, flags);
  // Room is made for three edges per face, 12 * 3, whatever the flags say; nbrEdges tells how many
  // are filled.
  EXPECT_EQ(mesh->allocatedEdges, 36);
  // Face 11 corner C is file vertex 5 = (1, 0, 1), stored as (1, 1, 0).
  expectVector(mesh->polys[11].vertices[2]->position, {1, 1, 0}, "face 11 corner C");
  // Vertices are laid out three per face, so corner 2 of face 11 is at 3 * 11 + 2 = 35.
  EXPECT_EQ(mesh->polys[11].vertices[2], &mesh->verts[35]);
}

TEST_F(MeshFileAse, OnlyTheFirstObjectIsRead) {
  std::string text = oneTriangle(0, 0, materialList(false));
  // The second object is malformed on purpose: reading any of its face line would end in an error,
  // so a clean load proves that the reader stopped.
  text += "*GEOMOBJECT {\n*NODE_NAME \"Second\"\n*MESH {\n*MESH_NUMFACES 5\n*MESH_FACE 9: garbage\n}\n*MATERIAL_REF 7\n}\n";
  auto mesh = loadWith("two.ase", text, material("given"));
  EXPECT_EQ(mesh->nbrPolys, 1);
  // An object cut before its *MATERIAL_REF ends at the second object.
  std::string cut = text;
  // Erases from the first object's tail up to the second *GEOMOBJECT, which is found by searching
  // from one character past the first. This takes away the first object's *MATERIAL_REF and
  // closing brace.
  const size_t from = cut.find("\t*PROP_MOTIONBLUR");
  cut.erase(from, cut.find("*GEOMOBJECT", cut.find("*GEOMOBJECT") + 1) - from);
  auto first = loadWith("cut.ase", cut, material("given"));
  EXPECT_EQ(first->nbrPolys, 1);
}

TEST_F(MeshFileAse, WithAGivenMaterialNoMaterialIdIsNeeded) {
  std::string text = oneTriangle(0, 0, materialList(false));
  // 13 is the length of "*MESH_MTLID 0", so the token and its number both go. The same omission is
  // an error when Materials are looked up by name.
  text.replace(text.find("*MESH_MTLID 0"), 13, "");
  auto mesh = loadWith("nomtl.ase", text, material("given"));
  EXPECT_EQ(mesh->polys[0].material, material("given"));
}

TEST_F(MeshFileAse, AnObjectWithoutFacesIsEmpty) {
  auto mesh = loadWith("helper.ase", "*GEOMOBJECT {\n*NODE_NAME \"Helper\"\n}\n", material("given"));
  // A missing face count is read as zero faces, with no polygon array at all, so callers must test
  // nbrPolys before they touch polys.
  EXPECT_EQ(mesh->nbrPolys, 0);
  EXPECT_EQ(mesh->polys, nullptr);
}
