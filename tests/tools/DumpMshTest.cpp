// DumpMsh run from scripts: the exact text it writes, the Material numbers,
// the edges, the refusals, and dump / load / dump giving the same bytes.
#include <gtest/gtest.h>

#include <sstream>

#include "core/EffectAllocator.h"
#include "engine3d/meshfiles/MeshFileTypes.h"
#include "engine3d/objects/Material.h"
#include "platform/WallClock.h"
#include "support/ScriptFixture.h"
#include "tools/DumpMsh.h"

namespace {
// The time of day follows from the fixed clock that SetUp installs: 1614848701 is 32701 seconds
// into a UTC day, which is 9 h 5 min 1 s. A one-digit day is padded to two columns, hence the
// double space before it.
const char* const kHeader =
    "<\n"
    "\tGenerated Mesh file\n"
    "\n"
    "\tconversion date : Thu Mar  4 09:05:01 2021\n"
    "\n"
    "\t------------------------------------------------------------\n"
    ">\n"
    "\n";

class DumpMshTest : public ScriptFixture {
 protected:
  // The base fixture is set up first. The clock is then frozen, because each dump writes the
  // current time into its header and the tests compare whole files.
  void SetUp() override {
    ScriptFixture::SetUp();
    setWallClockForTests([] { return std::time_t{1614848701}; });
  }
  void TearDown() override {
    // An empty function removes the fixed clock, so that the frozen time does not carry over into
    // later tests.
    setWallClockForTests({});
    ScriptFixture::TearDown();
  }

  // Inserts a material on the first call for a name only. Later calls return the same object, so
  // tests can ask for "chrome" repeatedly and compare materials by address.
  Material* material(const std::string& name) {
    if (!repository().find(name)) repository().insert(std::make_unique<ResourceObject<Material>>(), name);
    return &repository().aquire<Material>(name);
  }
  // Stores `mesh` as a Mesh resource named `name`.
  void store(const std::string& name, std::unique_ptr<Mesh> mesh) {
    // The repository takes over the mesh, so a test that still needs it must read or change it
    // before calling this.
    repository().insert(std::make_unique<MeshResource>(std::move(mesh), std::vector<std::string>{}), name);
  }
  void run(const std::string& block) { repository().execute(script("DumpMsh { " + block + " }"), 0.0f); }

  // Three vertices, one triangle (0, 1, 2) with `material`, one edge (0, 1).
  std::unique_ptr<Mesh> triangle(Material* material) {
    auto mesh = std::make_unique<Mesh>(3, 1, 1);
    const Vector3 positions[] = {{1, 2, 3}, {0, 0, 0}, {1, 0, 0}};
    // The i values show how the dump writes them: 128 comes out as 128, while 127.9 comes out as
    // 127, the fraction dropped and not rounded.
    const float u[] = {0.5f, 0, 1}, v[] = {0.25f, 0, 0}, i[] = {128, 0, 127.9f};
    for (int k = 0; k < 3; ++k) {
      mesh->verts[k].position = positions[k];
      mesh->verts[k].u = u[k];
      mesh->verts[k].v = v[k];
      mesh->verts[k].i = i[k];
      mesh->verts[k].j = 77;  // not written
      mesh->verts[k].normal = {0, 0, 1};
    }
    MeshPolygon& p = mesh->polys[0];
    p.count = 3;
    // All four corner slots are filled although count is 3: k % 3 gives 0, 1, 2, 0, so the spare
    // slot points back at the first corner. The dump lists only the first three.
    for (int k = 0; k < 4; ++k) p.vertices[k] = &mesh->verts[k % 3];
    p.material = material;
    p.normal = {0, 0, 1};
    // The bytes FF, 80 and 00 are red, green and blue, written as c (255,128,0).
    p.color = 0x00FF8000;
    // Edges and polygons point into the mesh's own vertex array. Moving the unique_ptr leaves the
    // Mesh where it is, so these pointers stay valid.
    mesh->edges[0] = {&mesh->verts[0], &mesh->verts[1]};
    return mesh;
  }
};

// Text for triangle() with the default settings. It says num_edges 0 although the mesh holds one
// edge, since edges are left out unless asked for, and the material appears as mat0, not under its
// resource name. No newline follows the final "end".
const char* const kTriangleBody =
    "num_verts 3 num_polys 1 num_edges 0\n"
    "verts_list\n"
    "p (1,2,3) uv (0.5,0.25) i 128 n (0,0,1)\n"
    "p (0,0,0) uv (0,0) i 0 n (0,0,1)\n"
    "p (1,0,0) uv (1,0) i 127 n (0,0,1)\n"
    "polys_list\n"
    "edges 3 refs 0 1 2 mat_id mat0 n (0,0,1) c (255,128,0)\n"
    "edges_list\n"
    "end";
}  // namespace

TEST_F(DumpMshTest, OneTriangleAsWrittenByHand) {
  store("tri", triangle(material("chrome")));
  run("mesh = tri out_filename = \"tri.msh\"");
  EXPECT_EQ(readFile("tri.msh"), std::string(kHeader) + kTriangleBody);
  EXPECT_TRUE(logHas("execute resource DumpMsh"));
}

TEST_F(DumpMshTest, EdgesOnlyWhenExported) {
  store("tri", triangle(material("chrome")));
  run("mesh = tri out_filename = \"edges.msh\" export_edges = true");
  std::string withEdges = std::string(kHeader) + kTriangleBody;
  // Both searched strings are 11 characters long, so each replace swaps exactly the matched text:
  // the count becomes 1 and one edge line appears under the list heading.
  withEdges.replace(withEdges.find("num_edges 0"), 11, "num_edges 1");
  withEdges.replace(withEdges.find("edges_list\n"), 11, "edges_list\nv1 0 v2 1\n");
  EXPECT_EQ(readFile("edges.msh"), withEdges);

  auto bare = triangle(material("chrome"));
  // The mesh was built with room for one edge, but the count is what the dump goes by: with zero
  // here, asking for edges gives the same text as not asking.
  bare->nbrEdges = 0;
  store("bare", std::move(bare));
  run("mesh = bare out_filename = \"bare.msh\" export_edges = true");
  EXPECT_EQ(readFile("bare.msh"), std::string(kHeader) + kTriangleBody);
}

TEST_F(DumpMshTest, MaterialsAreNumberedInOrderOfFirstUse) {
  Material* a = material("A");
  Material* b = material("B");
  Material* c = material("C");
  auto mesh = std::make_unique<Mesh>(3, 4, 0);
  // A comes back after B, so the expected numbers are 0, 1, 0, 2: a material seen before keeps its
  // number and C takes the next free one.
  Material* used[] = {a, b, a, c};
  for (int k = 0; k < 4; ++k) {
    mesh->polys[k].count = 3;
    for (int corner = 0; corner < 4; ++corner) mesh->polys[k].vertices[corner] = &mesh->verts[corner % 3];
    mesh->polys[k].material = used[k];
  }
  store("four", std::move(mesh));
  run("mesh = four out_filename = \"four.msh\" material_prefix = \"m_\"");
  std::istringstream lines(readFile("four.msh"));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("edges 3", 0) == 0) ids.push_back(line.substr(line.find("mat_id"), 11));
  EXPECT_EQ(ids, (std::vector<std::string>{"mat_id m_0 ", "mat_id m_1 ", "mat_id m_0 ", "mat_id m_2 "}));
  // A second dump of the same mesh starts again at 0 and, without a material_prefix, uses "mat".
  run("mesh = four out_filename = \"default.msh\"");
  EXPECT_NE(readFile("default.msh").find("edges 3 refs 0 1 2 mat_id mat0 n (0,0,0) c (0,0,0)\n"), std::string::npos);
}

TEST_F(DumpMshTest, DumpLoadDumpGivesTheSameBytes) {
  auto mesh = triangle(material("chrome"));
  Material* other = material("other");
  auto two = std::make_unique<Mesh>(3, 2, 1);
  for (int k = 0; k < 3; ++k) two->verts[k] = mesh->verts[k];
  two->verts[2].i = 127;  // printed exactly
  for (int p = 0; p < 2; ++p) {
    two->polys[p] = mesh->polys[0];
    // The copied polygon still points into the first mesh's vertices, so each corner is redirected
    // to this mesh. Polygon 0 gets 0, 1, 2, 0 and polygon 1 gets 0, 2, 1, 0, the opposite winding,
    // so the two have different refs.
    for (int k = 0; k < 4; ++k) two->polys[p].vertices[k] = &two->verts[(p == 0 ? k : 3 - k) % 3];
    two->polys[p].material = p == 0 ? mesh->polys[0].material : other;
  }
  // Must come after the corners are set. The copied normal (0,0,1) does not fit these positions,
  // so without this step the second dump would differ from the first.
  two->computeFaceNormals();  // as loading computes them
  two->edges[0] = {&two->verts[0], &two->verts[2]};
  store("two", std::move(two));
  run("mesh = two out_filename = \"first.msh\" export_edges = true");
  // The first dump names its materials mat0 and mat1, so materials with those names are created
  // before the load links them. The last check shows polygon 1 bound to this mat1 object.
  material("mat0");
  material("mat1");
  create("Mesh again = first.msh link_materials");
  run("mesh = again out_filename = \"second.msh\" export_edges = true");
  EXPECT_EQ(readFile("second.msh"), readFile("first.msh"));
  EXPECT_EQ(repository().aquire<Mesh>("again").polys[1].material, &repository().aquire<Material>("mat1"));
}

TEST_F(DumpMshTest, RefusedBeforeTheFileIsTouched) {
  store("tri", triangle(material("chrome")));
  writeFile("logfile.keep", "");
  writeFile("kept.msh", "kept");
  struct Case {
    const char* block;
    const char* message;
  } cases[] = {
      {"mesh = none out_filename = \"kept.msh\"", "Repository::aquire: resource not found : none"},
      {"mesh = chrome out_filename = \"kept.msh\"",
       "Repository::aquire: type missmatch: chrome is of type Material, expected type was Mesh"},
      {"mesh = tri out_filename = \"kept.msh\" material_prefix = \"a b\"",
       "DumpMsh: material_prefix is not one script token : a b"},
      {"mesh = tri out_filename = \"kept.msh\" material_prefix = \"m(\"",
       "DumpMsh: material_prefix is not one script token : m("},
      {"mesh = tri out_filename = \"../out.msh\"", "DumpMsh: file name outside the demo folder : ../out.msh"},
      {"mesh = tri out_filename = \"logfile.txt\"", "DumpMsh: will not overwrite the log : logfile.txt"},
      {"mesh = tri out_filename = \"missing/out.msh\"", "DumpMsh: could not create file : missing/out.msh"},
  };
  // The messages are compared in full. The first four cases name kept.msh itself, so its unchanged
  // content afterwards shows that the mesh lookup and the prefix check come before the file is
  // opened for writing.
  for (const Case& c : cases) EXPECT_EQ(errorOf([&] { run(c.block); }), c.message) << c.block;
  EXPECT_EQ(readFile("kept.msh"), "kept");
}

TEST_F(DumpMshTest, ManualEntry) {
  std::ostringstream out;
  // Needs no mesh or script: the text comes from the effect type alone, with the parameters in
  // alphabetical order and their defaults.
  documentEffect<DumpMsh>(out);
  EXPECT_EQ(out.str(),
            "Effect: utility: write a .msh mesh file coresponding to the content of a Mesh\n"
            "  parameters :\n"
            "\n  - export_edges : set at true if you plan to draw the mesh in wireframe\n    default boolean = false\n"
            "\n  - material_prefix : string\n    default string = mat\n"
            "\n  - mesh : symbol of a Mesh Resource\n    default symbol = default_symbol\n"
            "\n  - out_filename : string\n    default string = object.msh\n"
            "\n");
}
