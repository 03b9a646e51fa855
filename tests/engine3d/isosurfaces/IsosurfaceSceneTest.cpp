// An isosurface built every frame, linked to a node and drawn by the painter
// scene player, in process on a 64 x 48 screen. The camera stands at
// (0, 0, 8) looking at the origin (60 degree field of view, k = 1.7320508);
// one ball of strength 4 at isolevel 4 is a sphere of radius 1 around
// orbit(0, t), within 0.85 of the origin for the times used (0 to 0.5), so
// it covers the screen's centre and leaves the corners alone (at distance 7
// or more it reaches at most 32 k 1.85 / 6 = 17 pixels from the centre).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Modifier.h"
#include "engine3d/isosurfaces/IsoPrimitives.h"
#include "engine3d/isosurfaces/Isosurface.h"
#include "engine3d/objects/Material.h"
#include "engine3d/scene/Camera.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "support/HeapAllocationCount.h"
#include "support/ScenePools.h"
#include "support/ScriptFixture.h"

namespace {
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr uint32_t kBackground = 0x00A0A0A0;
constexpr uint32_t kPattern = 0x00336699;

class IsosurfaceScene : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    layers_ = std::make_unique<ScopedLayerManager>(8, 4, kWidth * kHeight);
    pools_ = std::make_unique<ScopedScenePools>(8192, 16384, 16);
    resetIsoPrimitivesForTests();
    insertLayer("screen", screen_.data());
    insertLayer("pattern", pattern_.data());
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(glow_.data(), 4, 4)),
                        "glow");  // the player's flare, drawn for vertex sprites only
    repository().insert(std::make_unique<ResourceObject<Window>>(0, kHeight, 0, kWidth), "screen_window");
    repository().insert(std::make_unique<ResourceObject<Camera>>(), "camera");
    repository().aquire<Camera>("camera").position = {0.0f, 0.0f, 8.0f};
    repository().insert(std::make_unique<ResourceObject<Material>>(), "flat");
    Material& flat = repository().aquire<Material>("flat");
    flat.style = MaterialStyle::flatPattern32bpp;
    flat.map.hold<Layer32bpp>("pattern");
    for (const char* line : {"Isosurface blob = 32 0.125", "Node root",
                             "BuildIsosurface build { isosurface = blob material = flat nbr_balls = const 1 "
                             "isolevel = const 4 }",
                             "LinkIsosurfaceToNode link { node = root isosurface = blob }",
                             "ScenePlayerPainter32bpp painter { }"})
      create(line);
    effect("link").execute(0.0f);
  }
  void TearDown() override {
    ScriptFixture::TearDown();
    layers_.reset();
    pools_.reset();
  }
  static void insertLayer(const std::string& name, uint32_t* pixels) {
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(pixels, kWidth, kHeight)),
                        name);
  }
  static Modifier& effect(const std::string& name) { return repository().aquire<Modifier>(name); }

  // One frame: the screen cleared, the surface rebuilt, the scene drawn.
  std::vector<uint32_t> frame(float t) {
    std::fill(screen_.begin(), screen_.end(), kBackground);
    const std::string failure = errorOf([&] {
      effect("build").execute(t);
      effect("painter").execute(t);
    });
    EXPECT_EQ(failure, "(no error)");
    return screen_;
  }
  uint32_t at(int x, int y) const { return screen_[static_cast<size_t>(y) * kWidth + x]; }

  std::vector<uint32_t> screen_ = std::vector<uint32_t>(kWidth * kHeight, kBackground);
  std::vector<uint32_t> pattern_ = std::vector<uint32_t>(kWidth * kHeight, kPattern);
  std::vector<uint32_t> glow_ = std::vector<uint32_t>(16, 0x00FFFFFF);
  std::unique_ptr<ScopedLayerManager> layers_;
  std::unique_ptr<ScopedScenePools> pools_;
};
}  // namespace

TEST_F(IsosurfaceScene, LinkedSurfaceDrawsItsMaterialAndMoves) {
  std::vector<std::vector<uint32_t>> pictures;
  for (float t : {0.0f, 0.25f, 0.5f}) {
    pictures.push_back(frame(t));
    SCOPED_TRACE(t);
    EXPECT_GT(repository().aquire<Isosurface>("blob").nbrPolys, 100);
    EXPECT_EQ(at(kWidth / 2, kHeight / 2), kPattern);
    for (int x : {0, kWidth - 1})
      for (int y : {0, kHeight - 1}) EXPECT_EQ(at(x, y), kBackground) << x << ", " << y;
    for (uint32_t pixel : screen_) ASSERT_TRUE(pixel == kPattern || pixel == kBackground);
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
}

TEST_F(IsosurfaceScene, FramesAllocateNothing) {
  frame(0.0f);
  Modifier& build = effect("build");
  Modifier& painter = effect("painter");
  long built = 0, drawn = 0;
  for (int n = 1; n <= 10; ++n) {
    long before = heapAllocations().load();
    build.execute(0.05f * n);
    built += heapAllocations().load() - before;
    before = heapAllocations().load();
    painter.execute(0.05f * n);
    drawn += heapAllocations().load() - before;
  }
  EXPECT_EQ(built, 0);
  EXPECT_EQ(drawn, 0);
}
