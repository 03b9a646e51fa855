// The script type Mesh: both forms, the computed face normals, the refusals
// and the references it holds on its Materials.
#include <gtest/gtest.h>

#include <sstream>

#include "core/ReferenceManual.h"
#include "engine3d/meshfiles/MeshFileFixture.h"
#include "engine3d/meshfiles/MeshFileTypes.h"

namespace {
// Meshes are made here by script through the repository, not by calling GenMeshs directly.
class MeshResourceTest : public MeshFileFixture {
 protected:
  Mesh& mesh(const std::string& name) { return repository().aquire<Mesh>(name); }
};

// One triangle at (0,0,0), (1,0,0), (0,1,0) whose file normals are wrong.
const char* const kTriangleMsh =
    "num_verts 3 num_polys 1 num_edges 0\nverts_list\n"
    "p (0,0,0) uv (0,0) i 0 n (0.6,0,0.8)\np (1,0,0) uv (1,0) i 0 n (0,0,1)\np (0,1,0) uv (0,1) i 0 n (0,0,1)\n"
    "polys_list\nedges 3 refs 0 1 2 mat_id metal n (1,0,0) c (1,2,3)\nedges_list\nend";
}  // namespace

// The text gives the polygon normal as (1,0,0), but its corners give (1,0,0) x (0,1,0) = (0,0,1),
// which has to replace it in both forms.
TEST_F(MeshResourceTest, BothFormsAndTheComputedFaceNormals) {
  Material* metal = material("metal");
  Material* chrome = material("chrome");
  writeFile("tri.msh", kTriangleMsh);
  EXPECT_EQ(create("Mesh linked = tri.msh link_materials"), "linked");
  EXPECT_EQ(create("Mesh given = tri.msh chrome"), "given");
  EXPECT_EQ(repository().find("linked")->typeName(), "Mesh");
  EXPECT_EQ(mesh("linked").polys[0].material, metal);
  // The file names "metal" in mat_id, yet the form with a Material name uses that one instead.
  EXPECT_EQ(mesh("given").polys[0].material, chrome);
  for (const char* name : {"linked", "given"}) {
    const Mesh& m = mesh(name);
    EXPECT_FLOAT_EQ(m.polys[0].normal.x, 0.0f) << name;
    EXPECT_FLOAT_EQ(m.polys[0].normal.y, 0.0f) << name;
    EXPECT_FLOAT_EQ(m.polys[0].normal.z, 1.0f) << name;
    EXPECT_FLOAT_EQ(m.verts[0].normal.x, 0.6f) << name;  // vertex normals stay as written
    EXPECT_FLOAT_EQ(m.verts[0].normal.z, 0.8f) << name;
  }
  EXPECT_TRUE(logHas("create resource linked - type is Mesh"));
}

// Only "chrome" is stored. "metal" is left out on purpose, so that linking tri.msh fails at the
// lookup of its mat_id.
TEST_F(MeshResourceTest, Refusals) {
  material("chrome");
  writeFile("cube.3d", "h\n3 1\n0 0 0 0 0\n1 0 0 0 0\n0 1 0 0 0\n0 1 2\n");
  writeFile("tri.msh", kTriangleMsh);
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"Mesh a = cube.3d link_materials", "GenMeshs::loadMeshMaterial : unknow file extention : cube.3d"},
      {"Mesh a cube.3d chrome", "line 1 of s2.txt: expected token is '=' the token was 'cube.3d'"},
      {"Mesh a = cube.3d nothing", "Repository::aquire: resource not found : nothing"},
      {"Mesh a = cube.3d", "Repository::aquire: resource not found : "},
      {"Mesh a = cube.3d cube.3d", "Repository::aquire: resource not found : cube.3d"},
      {"Mesh a = tri.msh link_materials", "Repository::aquire: resource not found : metal"},
  };
  // Each row makes one script, so the second row reports s2.txt; the six rows and the creation of
  // "cube" bring the modify call to s8.txt. Adding a row or a script earlier shifts these names. A
  // refused creation leaves no "a" behind, so the rows can share that name.
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf([&] { create(c.text); }), c.message) << c.text;
    EXPECT_EQ(repository().find("a"), nullptr) << c.text;
  }
  create("Mesh cube = cube.3d chrome");
  // "cube" has to exist by now, so that the refusal comes from the Mesh itself and not from a
  // failed lookup.
  EXPECT_EQ(errorOf([&] { repository().modify(script("cube")); }),
            "line 1 of s8.txt: call of modify not alowed on this Resource");
}

// "linked" holds "metal" through the name in the file and "given" holds "chrome" through the
// script, so both ways of getting a Material have to count as references.
TEST_F(MeshResourceTest, MaterialsInUseCannotBeDestroyed) {
  material("metal");
  material("chrome");
  writeFile("tri.msh", kTriangleMsh);
  create("Mesh linked = tri.msh link_materials");
  create("Mesh given = tri.msh chrome");
  const std::string refused = ": at least one Parameter currently reference this symbol";
  EXPECT_EQ(errorOf([] { repository().destroy("metal"); }), "Repository::destroy: can not destroy metal" + refused);
  EXPECT_EQ(errorOf([] { repository().destroy("chrome"); }), "Repository::destroy: can not destroy chrome" + refused);
  // Destroying the Meshes drops their references, after which the same two destroy calls succeed.
  repository().destroy("linked");
  repository().destroy("given");
  EXPECT_EQ(errorOf([] { repository().destroy("metal"); }), "(no error)");
  EXPECT_EQ(errorOf([] { repository().destroy("chrome"); }), "(no error)");
}

TEST_F(MeshResourceTest, ManualEntry) {
  std::ostringstream out;
  // Entry 0 of the table is the Mesh type. The text is compared whole, so document must not end it
  // with a newline.
  meshFileResourceTypes()[0].document(out);
  EXPECT_EQ(meshFileResourceTypes()[0].keyword, "Mesh");
  EXPECT_EQ(out.str(), "polygonal object, use a Material\nsyntax: filename link_material or filename Material");
}
