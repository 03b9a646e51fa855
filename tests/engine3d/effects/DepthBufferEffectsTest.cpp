// FogZbuffer32bpp and Zbuffer2Alphamap through scripts: the fog colour word,
// the pairing of pixels with depth words, smaller depth buffers and fetches
// that fail before anything is written.
#include "engine3d/effects/DepthBufferEffects.h"

#include <sstream>
#include <vector>

#include "core/ReferenceManual.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "engine3d/scene/Camera.h"
#include "layers/LayerEffectFixture.h"
#include "layers/pixels/RenderOps.h"
#include "support/MeshBuilder.h"
#include "support/ScenePools.h"

namespace {
class DepthBufferEffectsTest : public LayerEffectFixture {
 protected:
  void SetUp() override {
    LayerEffectFixture::SetUp();
    // The fog effect needs a source it can fetch. Its single pixel does not limit the fog, which
    // still covers the wider screens below.
    layer32("src", 1, 1);
  }
  // Creates a w x h Zbuffer and writes words from the first entry on, in row order; entries past
  // the end of words keep their initial 0. The copy has no bounds check, so words must hold at
  // most w * h values.
  Zbuffer& zbuffer(const std::string& name, int w, int h, const std::vector<uint32_t>& words) {
    create("Zbuffer " + name + " = " + std::to_string(w) + " " + std::to_string(h));
    Zbuffer& z = repository().aquire<Zbuffer>(name);
    for (size_t i = 0; i < words.size(); ++i) z.depth.pixels[i] = words[i];
    return z;
  }
  ScopedLayerManager layers_{16, 4, 320 * 200};
};
}  // namespace

TEST_F(DepthBufferEffectsTest, FogColourIsClampedAndTruncated) {
  Layer32bpp& screen = layer32("screen", 3, 1, {0x00123456u});
  // The fog level is the depth divided by 2048: 0 gives the pure fog colour, 0x10000 gives 32 and
  // leaves the pixel alone, and 0xF800 gives 31, a faint trace of fog. The single screen value
  // fills all three pixels.
  zbuffer("zbuffer", 3, 1, {0, 0x00010000u, 0x0000F800u});
  run("FogZbuffer32bpp fog { source = src color = const ( 300 , -5 , 128.7 ) }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x00FF0080u, 0x00123456u, 0x00193358u}));  // j = 31: red 0x12 + 7, green 0x34 - 1, blue 0x56 - 2 + 4
}

TEST_F(DepthBufferEffectsTest, ASmallerZbufferLimitsTheFog) {
  Layer32bpp& screen = layer32("screen", 4, 2, {0x00000001u});
  zbuffer("depth", 2, 3, {});  // 6 words, all 0: full fog where read
  run("FogZbuffer32bpp fog { source = src zbuffer = depth color = const ( 0 , 0 , 255 ) }");
  // Pixels and depth words are paired by their place in memory, not by row and column. The six
  // words therefore cover the first row of four and two pixels of the second, and the last two
  // pixels keep their 1.
  const std::vector<uint32_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1};
  EXPECT_EQ(pixelsOf(screen), expected);
}

TEST_F(DepthBufferEffectsTest, AlphamapFollowsTheDepths) {
  Layer8bpp& alphas = layer8("map", 3, 3, {7});
  // Each alpha is the low 24 bits of the depth divided by 4096, at most 255: 1048576 gives 256,
  // stored as 255; 4095 gives 0; the last word loses its 0x7F byte and gives 2. The four words
  // fill the first four bytes of the map, across its rows.
  zbuffer("zbuffer", 2, 2, {1048576, 4096, 4095, 0x7F000000u + 8192});
  run("Zbuffer2Alphamap a { alphamap = map }");
  EXPECT_EQ(bytesOf(alphas), (std::vector<uint8_t>{255, 1, 0, 2, 7, 7, 7, 7, 7}));
}

TEST_F(DepthBufferEffectsTest, FailedFetchesWriteNothing) {
  Layer32bpp& screen = layer32("screen", 2, 1, {5});
  layer32("notz", 2, 1);
  layer8("map", 2, 1, {9});
  EXPECT_EQ(runError("FogZbuffer32bpp f1 { source = src }"), "Repository::aquire: resource not found : zbuffer");
  // Both settings would fail here, but the message is about the missing source: it is fetched
  // before the zbuffer.
  EXPECT_EQ(runError("FogZbuffer32bpp f2 { zbuffer = notz }"), "Repository::aquire: resource not found : default_layer_symbol");
  EXPECT_EQ(runError("FogZbuffer32bpp f3 { source = src zbuffer = notz }"),
            "Repository::aquire: type missmatch: notz is of type Layer32bpp, expected type was Zbuffer");
  EXPECT_EQ(runError("Zbuffer2Alphamap a { alphamap = map }"), "Repository::aquire: resource not found : zbuffer");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{5, 5}));
  EXPECT_EQ(bytesOf(repository().aquire<Layer8bpp>("map")), (std::vector<uint8_t>{9, 9}));
}

namespace {
// A flat cube far from the default camera (at (0, 0, 256), looking at the
// origin): its front face at distance 2192 writes the depth 2^24 / 2192,
// about 7654 (0x1DE6): j = 3 for the fog, 1 for the alpha map. Nothing
// else is drawn, so the rest of the depth buffer stays 0.
class DepthEffectsAfterAScene : public DepthBufferEffectsTest {
 protected:
  void SetUp() override {
    DepthBufferEffectsTest::SetUp();
    // errorOf turns an exception from the scene set-up into text, so the assertion shows the
    // cause. A fatal failure in SetUp also keeps the test body from running.
    const std::string failure = errorOf([this] { buildScene(); });
    ASSERT_EQ(failure, "(no error)");
  }
  void buildScene() {
    layer32("screen", 320, 200, {0x00A0A0A0u});
    window("screen_window", 0, 200, 0, 320);
    layer32("glow", 4, 4);  // the players' vertex-sprite layer, unused here
    repository().insert(std::make_unique<ResourceObject<Camera>>(), "camera");
    repository().insert(std::make_unique<ResourceObject<Material>>(), "flat");
    // The cube refers to the material, so "flat" has to be in the repository already. With its
    // faces 64 from its centre and the centre moved to z = -2000, the front face lies at -1936,
    // which is 256 + 1936 = 2192 from the camera.
    std::unique_ptr<Mesh> cube = makeCubeMesh(64.0f, {&repository().aquire<Material>("flat"), kCube});
    for (int k = 0; k < cube->nbrPolys; ++k) Mesh::flipPolygon(cube->polys[k]);  // seen from outside
    // Ownership passes to the repository here, so any change made through cube has to come before
    // this line.
    repository().insert(std::make_unique<ResourceOwner<Mesh>>(std::move(cube)), "cube");
    create("Zbuffer zbuffer = 320 200");
    create("Node root");
    for (const char* line : {"LinkMeshToNode { node = root mesh = cube }",
                             "SetNodeTransformations { node = root position = const ( 0 , 0 , -2000 ) }",
                             "UpdateZbuffer { }"})
      repository().execute(script(line), 0.0f);
    create("ScenePlayerZbuffer32bpp scene { }");
    repository().aquire<Modifier>("scene").execute(0.0f);
  }
  static constexpr uint32_t kCube = 0x00204060u;
  ScopedScenePools pools_{64, 256, 64};
};
}  // namespace

TEST_F(DepthEffectsAfterAScene, FogAndAlphamapFollowTheDepths) {
  const Layer32bpp& screen = repository().aquire<Layer32bpp>("screen");
  // Checks that the cube really covers the centre pixel before the fog changes it; the later
  // expectations rest on that.
  ASSERT_EQ(at(screen, 160, 100), kCube);
  const uint32_t depth = repository().aquire<Zbuffer>("zbuffer").depth.pixels[100 * 320 + 160];
  // Only the low 24 bits are compared, as the top byte is not part of the depth.
  EXPECT_EQ(depth & 0xFFFFFF, 7654u);
  run("FogZbuffer32bpp fog { source = src color = const ( 255 , 255 , 255 ) }");
  // 7654 / 2048 gives level 3, so the expected pixel comes from the same blend table, with the fog
  // colour first and the old pixel second.
  EXPECT_EQ(at(screen, 160, 100), levelOpTable[3](0x00FFFFFFu, kCube));
  EXPECT_EQ(at(screen, 10, 10), 0x00FFFFFFu);  // no depth written: the fog colour
  Layer8bpp& alphas = layer8("map", 320, 200, {9});
  run("Zbuffer2Alphamap a { alphamap = map }");
  EXPECT_EQ(alphas.pixels[100 * 320 + 160], 1);
  EXPECT_EQ(alphas.pixels[10 * 320 + 10], 0);
}

TEST_F(DepthBufferEffectsTest, TheManualListsTheDepthEffectsAndTheFlare) {
  std::ostringstream out;
  printRepository(out, repository());
  const std::string manual = out.str();
  // The entries are compared letter by letter with the printed manual, odd spellings included, so
  // a change to an effect's description text must be made here too.
  for (const char* entry :
       {"\nFogZbuffer32bpp -> Effect: use the zbuffer as depht table for a per pixel acurate fog effect\n",
        "\nZbuffer2Alphamap -> Effect: convert the depth values un a 8bpp bitmap\n",
        "\nLensflare32bpp -> Effect: a beautifull lensflare effect, use a bitmap video + palette\n",
        "  - nbr_frames : initializer : Mover<int> or constant value\n"})
    EXPECT_NE(manual.find(entry), std::string::npos) << entry;
}
