// Sprite3D: the style and size a source gives, the quad drawn at its own
// pixel size at depth half the target width, turned a quarter turn, the
// holes of render 288, and the cases that draw nothing.
#include "engine3d/effects/Sprite3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "layers/drawing/SpriteQuad.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "support/ScenePools.h"
#include "support/TestSupport.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kBackground = 0x00A0A0A0u;
constexpr uint32_t kRed = 0x00FF0000u;
constexpr uint32_t kBlue = 0x000000FFu;

class Sprite3DTest : public ::testing::Test {
 protected:
  Sprite3DTest() : screen_(kWidth, kHeight), window_(screen_) { screen_.fill(kBackground, kWidth * kHeight, 32); }
  // A w x h picture whose left half is `left` and right half `right`.
  Layer32bpp& picture(int w, int h, uint32_t left, uint32_t right) {
    pictures_.push_back(std::make_unique<Layer32bpp>(w, h));
    Layer32bpp& p = *pictures_.back();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.pixels[y * w + x] = x < w / 2 ? left : right;
    return p;
  }
  uint32_t at(int x, int y) const { return screen_.pixels[y * kWidth + x]; }
  // The pixels that differ from the background, as a bounding box and a count.
  struct Changed {
    int left = kWidth, right = -1, top = kHeight, bottom = -1, count = 0;
  };
  Changed changed() const {
    Changed c;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (at(x, y) != kBackground) {
          c.left = std::min(c.left, x), c.right = std::max(c.right, x);
          c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
          ++c.count;
        }
    return c;
  }

  ScopedScenePools pools_{16, 64, 16};
  ScopedLayerManager layers_{64, 4, kWidth * kHeight};
  Layer32bpp screen_;
  Window window_;
  std::vector<std::unique_ptr<Layer32bpp>> pictures_;
  Sprite3D sprite_;
};
}  // namespace

TEST_F(Sprite3DTest, SourceChoosesTheStyleAndTheSize) {
  sprite_.setSource(picture(256, 256, 1, 1));
  EXPECT_EQ(sprite_.material.style, MaterialStyle::texture32bpp);
  sprite_.setSource(picture(255, 256, 1, 1));
  EXPECT_EQ(sprite_.material.style, MaterialStyle::textureAnysize32bpp);
  Layer32bpp& small = picture(64, 48, 1, 1);
  sprite_.setSource(small);
  EXPECT_EQ(sprite_.material.map.layer32(), &small);
  struct Case {
    float scale, hw, hh;
  } cases[] = {{1.0f, 32, 24}, {0.5f, 16, 12}, {0.01f, 0, 0}};
  for (const Case& c : cases) {
    sprite_.setSize(small, c.scale);
    EXPECT_EQ(sprite_.corners[0].position.x, -c.hw) << c.scale;
    EXPECT_EQ(sprite_.corners[0].position.y, -c.hh) << c.scale;
    EXPECT_EQ(sprite_.corners[2].position.x, c.hw) << c.scale;
    EXPECT_EQ(sprite_.corners[2].position.y, c.hh) << c.scale;
  }
  EXPECT_EQ(sprite_.corners[0].u, 1.0f);
  EXPECT_EQ(sprite_.corners[1].v, 0.001f);
}

// Depth 160 on 320 x 200: one unit is one pixel, so the 64 x 64 picture covers
// columns 128..191 (x from 128 to 192, column c drawn when c + 0.5 lies
// inside) and rows 68..131 (Y from 68 to 132, rows from Y - 0.5).
TEST_F(Sprite3DTest, AtDepthHalfTheWidthThePictureShowsAtItsOwnSize) {
  sprite_.setSource(picture(64, 64, kRed, kRed));
  sprite_.position = Vector3(0.0f, 0.0f, 160.0f);
  sprite_.draw(screen_, window_);
  const Changed c = changed();
  EXPECT_EQ(c.left, 128);
  EXPECT_EQ(c.right, 191);
  EXPECT_EQ(c.top, 68);
  EXPECT_EQ(c.bottom, 131);
  EXPECT_EQ(c.count, 64 * 64);
  EXPECT_EQ(at(128, 68), kRed);
}

TEST_F(Sprite3DTest, UprightAndTurnedCounterclockwise) {
  sprite_.setSource(picture(64, 64, kRed, kBlue));
  sprite_.position = Vector3(0.0f, 0.0f, 160.0f);
  sprite_.draw(screen_, window_);
  EXPECT_EQ(at(140, 100), kRed);   // left half on the left: not mirrored
  EXPECT_EQ(at(180, 100), kBlue);
  screen_.fill(kBackground, kWidth * kHeight, 32);
  sprite_.rotation = 1.5707964f;
  sprite_.draw(screen_, window_);
  EXPECT_EQ(at(160, 120), kRed);   // a quarter turn counterclockwise: the left half goes down
  EXPECT_EQ(at(160, 80), kBlue);
}

TEST_F(Sprite3DTest, KeyedRenderLeavesHolesWhereTexelsAreZero) {
  for (int width : {256, 64}) {  // texture32bpp and textureAnysize32bpp
    screen_.fill(kBackground, kWidth * kHeight, 32);
    sprite_.setSource(picture(width, width, 0, kBlue));
    sprite_.material.render = 288;
    sprite_.position = Vector3(0.0f, 0.0f, 160.0f * width / 64.0f);
    sprite_.draw(screen_, window_);
    EXPECT_EQ(at(140, 100), kBackground) << width;
    EXPECT_EQ(at(180, 100), kBlue) << width;
  }
}

TEST_F(Sprite3DTest, CasesThatDrawNothing) {
  Layer32bpp& source = picture(64, 48, kRed, kRed);
  struct Case {
    const char* what;
    float scale;
    Vector3 position;
    float rotation;
  } cases[] = {
      {"no area", 0.01f, {0, 0, 160}, 0},
      {"in front of the near plane", 1, {0, 0, 0.5f}, 0},
      {"a position that is not a number", 1, {std::nanf(""), 0, 160}, 0},
      {"a rotation that is not a number", 1, {0, 0, 160}, std::nanf("")},
  };
  for (const Case& c : cases) {
    sprite_.setSource(source);
    sprite_.setSize(source, c.scale);
    sprite_.position = c.position;
    sprite_.rotation = c.rotation;
    sprite_.draw(screen_, window_);
    EXPECT_EQ(changed().count, 0) << c.what;
  }
}

TEST_F(Sprite3DTest, TheSeamDrawsQuadsThroughTheRunsSprite) {
  Layer32bpp& source = picture(64, 64, kRed, kRed);
  SpriteQuad quad;
  quad.setSource(source);
  quad.position = Vector3(0.0f, 0.0f, 160.0f);
  drawSpriteQuad(quad, screen_, window_);
  EXPECT_EQ(changed().count, 64 * 64);
}
