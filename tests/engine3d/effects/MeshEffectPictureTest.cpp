// SetMeshColor seen through the painter scene player: the flat colour it
// writes into the polygons is exactly what covers the picture, frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine3d/objects/Material.h"
#include "engine3d/scene/Camera.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "support/ScenePools.h"
#include "support/ScriptFixture.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kBackground = 0x00A0A0A0;

class MeshEffectPicture : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    layers_ = std::make_unique<ScopedLayerManager>(8, 4, kWidth * kHeight);
    pools_ = std::make_unique<ScopedScenePools>(64, 256, 64);
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(screen_.data(), kWidth, kHeight)),
                        "screen");
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(glow_.data(), 4, 4)),
                        "glow");  // the flare map every scene player names
    repository().insert(std::make_unique<ResourceObject<Window>>(0, kHeight, 0, kWidth), "screen_window");
    repository().insert(std::make_unique<ResourceObject<Camera>>(), "camera");
    repository().insert(std::make_unique<ResourceObject<Material>>(), "flat");  // flatColor32bpp, render 32
  }
  void TearDown() override {
    ScriptFixture::TearDown();
    layers_.reset();
    pools_.reset();
  }

  uint32_t at(int x, int y) const { return screen_[static_cast<size_t>(y) * kWidth + x]; }

  std::vector<uint32_t> screen_ = std::vector<uint32_t>(kWidth * kHeight, kBackground);
  std::vector<uint32_t> glow_ = std::vector<uint32_t>(16, 0x00FFFFFF);
  std::unique_ptr<ScopedLayerManager> layers_;
  std::unique_ptr<ScopedScenePools> pools_;
};
}  // namespace

TEST_F(MeshEffectPicture, TheSetColourCoversTheQuad) {
  // A square of half size 64 at z = 64, read from an "msh" file, before the
  // default camera (at (0, 0, 256), 60 degree field of view, k = 1.7320508):
  // at distance 192 it spans 160 +- 160 k 64 / 192 = 67.62 .. 252.38 across
  // and 100 +- 92.38 down on 320 x 200, so it covers columns 68..251 and rows
  // 8..191. Its corners run so that its normal, (A - B) x (A - C), is
  // (0, 0, -1): the side the player draws from this camera.
  writeFile("square.msh",
            "< a square facing the default camera >\n"
            "num_verts 4 num_polys 1 num_edges 0\n"
            "verts_list\n"
            "p (-64,-64,64) uv (0,0) i 0 n (0,0,1)\n"
            "p (-64,64,64) uv (0,1) i 0 n (0,0,1)\n"
            "p (64,64,64) uv (1,1) i 0 n (0,0,1)\n"
            "p (64,-64,64) uv (1,0) i 0 n (0,0,1)\n"
            "polys_list\n"
            "edges 4 refs 0 1 2 3 mat_id flat n (0,0,1) c (255,255,255)\n"
            "edges_list\n"
            "end");
  for (const char* text : {"Mesh square = square.msh flat", "Node root",
                           "Vector3 shade = linear [ ( 0 , 0 , 0 ) , ( 200 , 100 , 50 ) , 1 ]",
                           "SetMeshColor colour { mesh = square color = shade }", "ScenePlayerPainter32bpp painter { }"})
    ASSERT_EQ(errorOf([&] { create(text); }), "(no error)") << text;
  ASSERT_EQ(errorOf([&] { repository().execute(script("LinkMeshToNode { node = root mesh = square }"), 0.0f); }),
            "(no error)");
  Modifier& colour = repository().aquire<Modifier>("colour");
  Modifier& painter = repository().aquire<Modifier>("painter");
  // (200, 100, 50) times the ramp at t: 0.5 gives (100, 50, 25), 1 and later the whole.
  struct Frame {
    float time;
    uint32_t colour;
  } frames[] = {{0.5f, 0x00643219}, {1.0f, 0x00C86432}, {3.0f, 0x00C86432}};
  for (const Frame& frame : frames) {
    ASSERT_EQ(errorOf([&] {
                colour.execute(frame.time);
                painter.execute(frame.time);
              }),
              "(no error)");
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool covered = x >= 68 && x < 252 && y >= 8 && y < 192;
        ASSERT_EQ(at(x, y), covered ? frame.colour : kBackground) << "t " << frame.time << " pixel " << x << ", " << y;
      }
  }
}
