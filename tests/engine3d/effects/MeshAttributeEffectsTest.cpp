/*
 * Runs the effects that rewrite polygon colours, vertex intensity and texture coordinates, and
 * reads the results straight from the mesh records. A test builds a small mesh, creates an effect
 * from script text, executes it and compares the fields it should change as well as some it must
 * leave alone. Meshes and materials sit in the repository under the names the scripts use, so they
 * are inserted before the effect that names them runs. Some fields are preset to odd values such
 * as 77, so that an unwanted write shows.
 */
#include "engine3d/effects/MeshAttributeEffects.h"

#include "engine3d/effects/MeshEffectFixture.h"

namespace {
class MeshAttributeEffectsTest : public MeshEffectFixture {
 protected:
  // Two triangles sharing the edge 1-2 and a third, apart, on its own vertices.
  Mesh& threeTriangles(Material* shared, Material* other) {
    // Vertices 0 to 3 belong to the first two triangles and 4 to 6 to the third alone, so a change
    // selected by material splits cleanly at index 4.
    Mesh& m = mesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                   {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}}, shared);
    m.polys[2].material = other;
    return m;
  }
};
}  // namespace

TEST_F(MeshAttributeEffectsTest, ColourComponentsBecomeBytes) {
  struct Case {
    // The component is held to 0..255 first and then truncated, not rounded: 128.9 gives 128 and
    // 0.5 gives 0. NaN counts as 0.
    float component;
    uint32_t byte;
  } cases[] = {{300.0f, 255}, {255.0f, 255}, {128.9f, 128}, {0.5f, 0}, {-4.0f, 0}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(colorComponentByte(c.component), c.byte) << c.component;
}

TEST_F(MeshAttributeEffectsTest, SetMeshColorPaintsPolygonsOrVertices) {
  Mesh& m = mesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
  for (int n = 0; n < 4; ++n) m.verts[n].i = 77.0f;
  effect("SetMeshColor c { mesh = m color = const ( 300 , 128.9 , -4 ) }").execute(0.0f);
  // Red is the high byte of the three: 300 is held to 255 (FF), 128.9 becomes 128 (80) and -4
  // becomes 0, which gives 00FF8000.
  for (int p = 0; p < 2; ++p) EXPECT_EQ(m.polys[p].color, 0x00FF8000u) << p;
  for (int n = 0; n < 4; ++n) EXPECT_EQ(m.verts[n].u, 0.0f) << "vertices untouched";

  // A colour the effect would not produce, so the check below can tell an untouched polygon from
  // one painted again.
  m.polys[0].color = 0x00123456;
  effect("SetMeshColor v { mesh = m color = const ( 300 , 128.9 , -4 ) affect_vertices = true }").execute(0.0f);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(m.verts[n].u, 255.0f);
    EXPECT_EQ(m.verts[n].v, 128.0f);
    EXPECT_EQ(m.verts[n].j, 0.0f);
    EXPECT_EQ(m.verts[n].i, 77.0f) << "intensity untouched";
  }
  EXPECT_EQ(m.polys[0].color, 0x00123456u) << "colours untouched";
  // The default colour is blue.
  effect("SetMeshColor d { mesh = m }").execute(0.0f);
  EXPECT_EQ(m.polys[1].color, 0x000000FFu);
}

TEST_F(MeshAttributeEffectsTest, SetMeshVerticesIntensitySetsI) {
  Mesh& m = mesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  effect("SetMeshVerticesIntensity a { mesh = m }").execute(0.0f);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(m.verts[n].i, 128.0f);
  effect("SetMeshVerticesIntensity b { mesh = m intensity = const 400 }").execute(0.0f);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(m.verts[n].i, 255.0f) << "held to the range";
  EXPECT_EQ(m.verts[0].u, 0.0f);
}

TEST_F(MeshAttributeEffectsTest, ScrollingAddsTheSignedFractionOncePerVertex) {
  struct Case {
    const char* offset;
    float perExecution;
  } cases[] = {{"1.5", 0.5f}, {"2.0", 0.0f}, {"-1.25", -0.25f}};
  // The fraction keeps its sign, so -1.25 moves by -0.25 per execution and stands at -0.75 after
  // three. The sum is not wrapped: 1.5 adds 0.5 each time and reaches 1.5.
  for (const Case& c : cases) {
    // The repository is emptied so the names can be used again. This ends the previous case's
    // objects, so the references are taken afresh below.
    repository().resetForTests();
    registerAllResources();
    Material& water = material("water");
    Material& rock = material("rock");
    Mesh& m = threeTriangles(&water, &rock);
    // The source has one vertex while four vertices of m must move, so the source's size does not
    // limit the scrolling.
    mesh("src", {{0, 0, 0}});
    Modifier& scroll = effect(std::string("MeshTextureScrolling s { mesh = m source = src material = water offset_u = const ") +
                              c.offset + " offset_v = const " + c.offset + " }");
    for (int executions = 1; executions <= 3; ++executions) {
      scroll.execute(0.0f);
      // Vertices 1 and 2 belong to both water triangles and still move once.
      for (int n = 0; n < 4; ++n) {
        EXPECT_FLOAT_EQ(m.verts[n].u, c.perExecution * static_cast<float>(executions)) << c.offset << " vertex " << n;
        EXPECT_FLOAT_EQ(m.verts[n].v, c.perExecution * static_cast<float>(executions)) << c.offset << " vertex " << n;
        EXPECT_EQ(m.verts[n].i, 0.0f);
      }
      for (int n = 4; n < 7; ++n) EXPECT_EQ(m.verts[n].u, 0.0f) << "the rock triangle keeps its map";
    }
  }
}

TEST_F(MeshAttributeEffectsTest, ScrollingTheLightmapMovesIAndJ) {
  Material& water = material("water");
  Mesh& m = threeTriangles(&water, nullptr);
  effect("MeshTextureScrolling s { mesh = m source = m material = water offset_u = const 0.25 offset_v = const -0.5 "
         "modify_lightmap_ij = true }")
      .execute(0.0f);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(m.verts[n].i, 0.25f);
    EXPECT_EQ(m.verts[n].j, -0.5f);
    EXPECT_EQ(m.verts[n].u, 0.0f);
    EXPECT_EQ(m.verts[n].v, 0.0f);
  }
}

TEST_F(MeshAttributeEffectsTest, ScrollingNeedsItsSourceAndMaterial) {
  material("water");
  mesh("m", {{0, 0, 0}});
  // Creation and execution both run inside the lambda, so the test holds whichever of them raises
  // the error. An unset source is looked up as default_symbol.
  EXPECT_EQ(errorOf([&] { effect("MeshTextureScrolling s { mesh = m material = water }").execute(0.0f); }),
            "Repository::aquire: resource not found : default_symbol");
  EXPECT_EQ(errorOf([&] { effect("MeshTextureScrolling t { mesh = m source = m material = m }").execute(0.0f); }),
            "Repository::aquire: type missmatch: m is of type Mesh, expected type was Material");
}

TEST_F(MeshAttributeEffectsTest, EnvmapMeshMapsTheTurnedNormals) {
  Mesh& m = mesh("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  m.verts[0].normal = {0, 0, 1};
  m.verts[1].normal = {1, 0, 0};
  m.verts[2].normal = {0, -1, 0};
  effect("EnvmapMesh e { mesh = m rotation = const ( 0 , 0 , 0 ) }").execute(0.0f);
  // Each coordinate is half the normal's component plus 0.5, which maps -1..1 onto 0..1: x = 1
  // gives u = 1, and y = -1 gives v = 0.
  const float expected[3][2] = {{0.5f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.0f}};
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(m.verts[n].u, expected[n][0]) << n;
    EXPECT_EQ(m.verts[n].v, expected[n][1]) << n;
    EXPECT_EQ(m.verts[n].i, 0.0f);
  }
  // A quarter turn about z (the x angle) takes (1, 0, 0) to (0, 1, 0), into i and j.
  effect("EnvmapMesh l { mesh = m rotation = const ( 1.5707964 , 0 , 0 ) modify_lightmap_ij = true }").execute(0.0f);
  EXPECT_NEAR(m.verts[1].i, 0.5f, 1e-6f);
  EXPECT_NEAR(m.verts[1].j, 1.0f, 1e-6f);
  EXPECT_EQ(m.verts[1].u, 1.0f) << "u, v untouched";
}

TEST_F(MeshAttributeEffectsTest, EmptyMeshesAreLeftAlone) {
  Material& water = material("water");
  mesh("empty", {});
  // Both branches of SetMeshColor are run, since polygons and vertices are walked separately and
  // both counts are zero here.
  for (const char* text : {"SetMeshColor a { mesh = empty }", "SetMeshColor b { mesh = empty affect_vertices = true }",
                           "SetMeshVerticesIntensity c { mesh = empty }",
                           "MeshTextureScrolling d { mesh = empty source = empty material = water }",
                           "EnvmapMesh e { mesh = empty }"})
    EXPECT_EQ(errorOf([&] { effect(text).execute(1.0f); }), "(no error)") << text;
  (void)water;
}
