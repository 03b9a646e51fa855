/*
 * Checks an effect that scales source positions by a height read from an 8-bit map and stores them
 * in a target mesh. A vertex's u and v pick the map column and row through mapIndexOf, the
 * height's distance from 128 times the intensity is the factor, and the product goes to the vertex
 * of the same index in the target. Map and meshes are inserted under their script names before the
 * effect runs. Since positions are read from the source and written to the target, repeated
 * executions give the same result.
 */
#include "engine3d/effects/MeshDisplacer.h"

#include "engine3d/effects/MeshEffectFixture.h"

namespace {
class MeshDisplacerTest : public MeshEffectFixture {
 protected:
  // A source of one vertex at (2, -4, 8) with map coordinates (u, v).
  Mesh& oneVertexSource(float u, float v) {
    Mesh& source = mesh("src", {{2, -4, 8}});
    source.verts[0].u = u;
    source.verts[0].v = v;
    return source;
  }
};
}  // namespace

TEST_F(MeshDisplacerTest, TheHeightScalesTheSourcePosition) {
  struct Case {
    uint8_t height;
    const char* intensity;
    float scale;
  } cases[] = {{128, "1", 0.0f}, {129, "0.5", 0.5f}, {0, "1", -128.0f}, {255, "0", 0.0f}, {200, "2", 144.0f}};
  for (const Case& c : cases) {
    repository().resetForTests();
    registerAllResources();
    layer8("map", 4, 2, {c.height});
    // The whole map has one height, so the result does not depend on these coordinates.
    oneVertexSource(0.3f, 0.7f);
    Mesh& target = mesh("dst", {{9, 9, 9}});
    effect(std::string("MeshDisplacer d { mesh = dst source = src map = map intensity = const ") + c.intensity + " }")
        .execute(0.0f);
    EXPECT_EQ(target.verts[0].position, Vector3(2, -4, 8) * c.scale) << int(c.height) << " " << c.intensity;
  }
}

TEST_F(MeshDisplacerTest, MapIndexFromTheFractionalPart) {
  struct Case {
    float coordinate;
    int size;
    int index;
  } cases[] = {
      {1.25f, 256, 64},  {0.5f, 256, 128},     {0.0f, 256, 0},    {0.999f, 256, 255},   {3.0f, 7, 0},
      {-0.25f, 256, 192}, {-1.0f, 256, 0},     {-1e-9f, 256, 255}, {NAN, 256, 0},       {INFINITY, 256, 0},
      {-INFINITY, 16, 0}, {1e30f, 256, 0},     {0.5f, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(mapIndexOf(c.coordinate, c.size), c.index) << c.coordinate << " on " << c.size;
}

TEST_F(MeshDisplacerTest, ReadsColumnAndRowOfTheMap) {
  Layer8bpp& map = layer8("map", 256, 256, {128});
  // Pixels are stored row by row, so the index is row * width + column. The heights 130 and 127
  // give the factors 2 and -1 at the default intensity.
  map.pixels[128 * 256 + 64] = 130;  // column 64, row 128
  map.pixels[64 * 256 + 192] = 127;  // column 192, row 64: where u -0.25, v -0.75 wrap to
  struct Case {
    float u, v, scale;
  } cases[] = {{1.25f, 0.5f, 2.0f}, {-0.25f, -0.75f, -1.0f}, {NAN, 0.5f, 0.0f}};
  int caseNo = 0;
  for (const Case& c : cases) {
    const std::string suffix = std::to_string(++caseNo);
    Mesh& source = mesh("src" + suffix, {{2, -4, 8}});
    source.verts[0].u = c.u;
    source.verts[0].v = c.v;
    Mesh& target = mesh("dst" + suffix, {{0, 0, 0}});
    effect("MeshDisplacer d" + suffix + " { mesh = dst" + suffix + " source = src" + suffix + " map = map }").execute(0.0f);
    EXPECT_EQ(target.verts[0].position, Vector3(2, -4, 8) * c.scale) << c.u << ", " << c.v;
  }
}

TEST_F(MeshDisplacerTest, RepeatedExecutionsDoNotDriftAndNormalsFollow) {
  layer8("map", 2, 1, {130});
  Mesh& source = mesh("src", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  Mesh& target = mesh("dst", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 2, 1}});
  Modifier& displace = effect("MeshDisplacer d { mesh = dst source = src map = map }");
  // The factor is 130 - 128 = 2. Working on the target's own positions would double them each
  // frame, to 32 after five.
  for (int frame = 0; frame < 5; ++frame) displace.execute(static_cast<float>(frame));
  EXPECT_EQ(positionsOf(target), (std::vector<Vector3>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}));
  EXPECT_EQ(positionsOf(source), (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  // The target's own winding (0, 2, 1) faces -z.
  EXPECT_EQ(target.polys[0].normal, Vector3(0, 0, -1));
  EXPECT_EQ(target.verts[1].normal, Vector3(0, 0, -1));
}

TEST_F(MeshDisplacerTest, MismatchedCountsStayInsideBothMeshes) {
  layer8("map", 1, 1, {129});
  mesh("short", {{1, 1, 1}, {2, 2, 2}});
  Mesh& longMesh = mesh("long", {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}});
  effect("MeshDisplacer a { mesh = long source = short map = map }").execute(0.0f);
  EXPECT_EQ(positionsOf(longMesh), (std::vector<Vector3>{{1, 1, 1}, {2, 2, 2}, {7, 7, 7}})) << "extra vertex kept";
  // The mesh named long now serves as the source. The first effect has already changed its vertex
  // 0 from (5, 5, 5) to (1, 1, 1), and a height of 129 copies positions unchanged, so (1, 1, 1) is
  // expected here.
  Mesh& shortTarget = mesh("short2", {{0, 0, 0}});
  effect("MeshDisplacer b { mesh = short2 source = long map = map }").execute(0.0f);
  EXPECT_EQ(positionsOf(shortTarget), (std::vector<Vector3>{{1, 1, 1}}));
}

TEST_F(MeshDisplacerTest, ParametersAndErrors) {
  layer8("big", 8193, 1, {128});
  oneVertexSource(0, 0);
  mesh("dst", {{0, 0, 0}});
  // A layer that is not set has its own default name, so the message differs from the one for an
  // unset mesh.
  EXPECT_EQ(errorOf([&] { effect("MeshDisplacer a { mesh = dst source = src }").execute(0.0f); }),
            "Repository::aquire: resource not found : default_layer_symbol");
  EXPECT_EQ(errorOf([&] { effect("MeshDisplacer b { mesh = dst source = src map = big }").execute(0.0f); }),
            "wrong Layer dimensions when aquiring big");
  // The map would be refused here as well, but the message concerns the source, so the source is
  // resolved first.
  EXPECT_EQ(errorOf([&] { effect("MeshDisplacer c { mesh = dst source = big map = big }").execute(0.0f); }),
            "Repository::aquire: type missmatch: big is of type Layer8bpp, expected type was Mesh");
}
