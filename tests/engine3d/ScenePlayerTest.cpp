// The two scene players run through scripts, in process, on meshes made by
// the test builder and inserted into the Repository. The default camera
// stands at (0, 0, 256) looking at the origin with a 60 degree field of
// view: k = 1.7320508, and on a 320 x 200 screen (aspect 1.6 folded into y)
// a point (x, y) at distance z lands at sx = 160 + 160 k x / z,
// Y = 100 + 160 k y / z (world +y is drawn downward by that camera's up rule).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Modifier.h"
#include "engine3d/Camera.h"
#include "engine3d/FrameStamp.h"
#include "engine3d/FustrumPool.h"
#include "engine3d/Material.h"
#include "engine3d/Mesh.h"
#include "engine3d/Node.h"
#include "engine3d/PolygonBuffers.h"
#include "engine3d/ScenePlayerTypes.h"
#include "engine3d/SceneRenderer.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "layers/surfaces/Zbuffer.h"
#include "support/MeshBuilder.h"
#include "support/ScriptFixture.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kBackground = 0x00A0A0A0;
constexpr uint32_t kLeft = 0x00000011;
constexpr uint32_t kRight = 0x00002200;

class ScenePlayer : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    layers_ = std::make_unique<ScopedLayerManager>(8, 4, kWidth * kHeight);
    initFustrumPool(256, 1024, 256);
    initPolygonLists(256, 1024, 256);
    initZbufferList(256);
    resetFrameStampForTests();
    resetSceneRenderersForTests();
    resetScenePlayerRampsForTests();
    // Columns 0..126 of the map hold kLeft, 127..255 kRight.
    for (int row = 0; row < 256; ++row)
      for (int column = 0; column < 256; ++column) map_[row * 256 + column] = column < 127 ? kLeft : kRight;
    insertLayer("screen", screen_.data(), kWidth, kHeight);
    insertLayer("texture", map_.data(), 256, 256);
    insertLayer("glow", glow_.data(), 4, 4);
    repository().insert(std::make_unique<ResourceObject<Window>>(0, kHeight, 0, kWidth),
                        "screen_window");
    repository().insert(std::make_unique<ResourceObject<Camera>>(), "camera");
    repository().insert(std::make_unique<ResourceObject<Material>>(), "textured");
    material_ = &repository().aquire<Material>("textured");
  }
  void TearDown() override {
    ScriptFixture::TearDown();
    layers_.reset();
    resetFustrumPoolForTests();
    resetPolygonBuffersForTests();
    resetFrameStampForTests();
    resetSceneRenderersForTests();
    resetScenePlayerRampsForTests();
  }

  static void insertLayer(const std::string& name, uint32_t* pixels, int width, int height) {
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(pixels, width, height)),
                        name);
  }
  // The texture32bpp Material over the split map.
  Material& texturedMaterial() {
    material_->style = MaterialStyle::texture32bpp;
    material_->render = 32;
    material_->map.hold<Layer32bpp>("texture");
    return *material_;
  }
  // The builder's polygons run counter-clockwise seen from outside, with
  // outward normals; the engine submits a polygon when the camera lies on
  // the side its normal points away from (the sign test of the node walk),
  // so each polygon is flipped to be seen from outside.
  void insertMesh(const std::string& name, std::unique_ptr<Mesh> mesh) {
    for (int k = 0; k < mesh->nbrPolys; ++k) Mesh::flipPolygon(mesh->polys[k]);
    repository().insert(std::make_unique<ResourceOwner<Mesh>>(std::move(mesh)), name);
  }
  // Lines of "create ..." and "execute ..." commands.
  void run(const std::string& text) {
    const std::string failure = errorOf([&] { runLines(text); });
    ASSERT_EQ(failure, "(no error)");
  }
  void runLines(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      if (line.rfind("create ", 0) == 0)
        repository().create(script(line.substr(7)));
      else if (line.rfind("execute ", 0) == 0)
        repository().execute(script(line.substr(8)), 0.0f);
      else if (!line.empty())
        FAIL() << "unexpected " << line;
    }
  }
  void play(const std::string& name, float time = 0.0f) {
    const std::string failure = errorOf([&] { repository().aquire<Modifier>(name).execute(time); });
    ASSERT_EQ(failure, "(no error)");
  }

  uint32_t at(int x, int y) const { return screen_[static_cast<size_t>(y) * kWidth + x]; }
  // The cube of half size 64 seen from the default camera: its front face,
  // at distance 192, spans sx 67.62 to 252.38 and Y 7.62 to 192.38, so it
  // covers columns 68..251 and rows 8..191. The map's u runs 0..256 across
  // it and is sampled at each column itself: texel 127 is first reached at
  // column 160 (u = 128; column 159 has 126.6).
  void expectCubeFront() const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool covered = x >= 68 && x < 252 && y >= 8 && y < 192;
        ASSERT_EQ(at(x, y), covered ? (x < 160 ? kLeft : kRight) : kBackground) << "pixel " << x << ", " << y;
      }
  }

  std::vector<uint32_t> screen_ = std::vector<uint32_t>(kWidth * kHeight, kBackground);
  std::vector<uint32_t> map_ = std::vector<uint32_t>(256 * 256);
  std::vector<uint32_t> glow_ = std::vector<uint32_t>(16, 0x00FFFFFF);
  Material* material_ = nullptr;
  std::unique_ptr<ScopedLayerManager> layers_;
};
}  // namespace

TEST_F(ScenePlayer, TexturedCubeBeforeTheDefaultCamera) {
  insertMesh("cube", makeCubeMesh(64.0f, {&texturedMaterial(), 0}));
  run("create Node root\n"
      "execute LinkMeshToNode { node = root mesh = cube }\n"
      "create Zbuffer zbuffer = 320 200\n"
      "create ScenePlayerPainter32bpp painter { }\n"
      "create ScenePlayerZbuffer32bpp zbuffered { }\n");
  play("painter");
  expectCubeFront();
  std::fill(screen_.begin(), screen_.end(), kBackground);
  run("execute UpdateZbuffer { }");
  play("zbuffered");
  expectCubeFront();
}
