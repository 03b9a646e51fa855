#include "layers/drawing/AntialiasedLine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

namespace {
constexpr uint32_t kBackground = 0xDEADBEEF;

// shades[k] = 0x100 + k, so every lit pixel tells its coverage.
struct Shades {
  Shades() {
    for (int k = 0; k < AntialiasedLine::kShadeCount; ++k) colors[k].set(0x100u + k);
  }
  Color32 colors[AntialiasedLine::kShadeCount];
};

uint32_t shade(int k) { return 0x100u + static_cast<uint32_t>(k); }

struct Target {
  Target(int w, int h) : pixels(static_cast<size_t>(w) * h, kBackground), layer(pixels.data(), w, h) {}
  uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * layer.width + x]; }
  std::vector<uint32_t> pixels;
  Layer32bpp layer;
};

class AntialiasedLineTest : public ::testing::Test {
 protected:
  void SetUp() override { AntialiasedLine::resetRowTable(); }
  AntialiasedLine line(float x0, float y0, float x1, float y1, int render = kRenderCopy) {
    AntialiasedLine l;
    l.shades = shades_.colors;
    l.render = render;
    l.x0 = x0;
    l.y0 = y0;
    l.x1 = x1;
    l.y1 = y1;
    return l;
  }
  // The picture a list of (x, y, shade) pixels over the background gives.
  static std::vector<uint32_t> expected(int w, int h, const std::vector<std::array<int, 3>>& lit) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, kBackground);
    for (const auto& [x, y, k] : lit) out[static_cast<size_t>(y) * w + x] = shade(k);
    return out;
  }
  Shades shades_;
};
}  // namespace

TEST_F(AntialiasedLineTest, ShadesFollowTheCoverageAcrossTheLine) {
  struct Case {
    float x0, y0, x1, y1;
    // For step i (major coordinate first + i): the pixel at the line and the one after it.
    bool vertical;
    int first, steps, atShade, afterShade;
  } cases[] = {
      {10.0f, 20.5f, 20.0f, 20.5f, false, 10, 10, 15, 16},  // half covered: rows 20 and 21
      {20.0f, 20.5f, 10.0f, 20.5f, false, 10, 10, 15, 16},  // either direction
      {10.0f, 20.0f, 20.0f, 20.0f, false, 10, 10, 31, 0},   // on the row: the next row gets shades[0]
      {7.25f, 3.0f, 7.25f, 9.0f, true, 3, 6, 23, 8},         // a quarter: columns 7 and 8
      {5.3f, 5.3f, 5.3f, 5.3f, true, 6, 0, 0, 0},            // one point: nothing
      {5.2f, 5.0f, 5.4f, 5.9f, true, 5, 1, 25, 6},           // ceilings 5 and 6: one row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
    Target target(40, 30);
    AntialiasedLine l = line(c.x0, c.y0, c.x1, c.y1);
    l.draw(target.layer);
    std::vector<std::array<int, 3>> lit;
    for (int i = 0; i < c.steps; ++i) {
      const int m = c.first + i;
      const int n = static_cast<int>(c.vertical ? c.x0 : c.y0);
      if (c.vertical) {
        lit.push_back({n, m, c.atShade});
        lit.push_back({n + 1, m, c.afterShade});
      } else {
        lit.push_back({m, n, c.atShade});
        lit.push_back({m, n + 1, c.afterShade});
      }
    }
    EXPECT_EQ(target.pixels, expected(40, 30, lit));
    EXPECT_EQ(l.count, 4 * c.steps);
  }
}

TEST_F(AntialiasedLineTest, SlopedLineStepsInFixedPoint) {
  // Slope 1/2 (32768 per column): even columns lie on a row, odd ones half way.
  Target target(12, 8);
  line(0.0f, 1.0f, 8.0f, 5.0f).draw(target.layer);
  std::vector<std::array<int, 3>> lit;
  for (int c = 0; c < 8; ++c) {
    const int r = 1 + c / 2;
    const int k = c % 2 ? 16 : 0;
    lit.push_back({c, r, 31 - k});
    lit.push_back({c, r + 1, k});
  }
  EXPECT_EQ(target.pixels, expected(12, 8, lit));
}

TEST_F(AntialiasedLineTest, RenderValuesCombineAndOutsideTheTableDrawNothing) {
  for (int render : {0, 36, 255, 288, -1}) {
    Target target(20, 10);
    AntialiasedLine l = line(2.0f, 3.0f, 12.0f, 3.0f, render);
    l.draw(target.layer);
    EXPECT_EQ(target.pixels, std::vector<uint32_t>(200, kBackground)) << render;
  }
  Target target(20, 10);
  line(2.0f, 3.0f, 12.0f, 3.0f, 35).draw(target.layer);  // the table's wrapping add
  EXPECT_EQ(target.at(2, 3), kBackground + shade(31));
}

TEST_F(AntialiasedLineTest, ClipRejectsCorrectsOrDrops) {
  const Window window(10, 50, 20, 60);  // top, bottom, left, right
  struct Case {
    float x0, y0, x1, y1;
    bool nothing;
    float cx0, cy0, cx1, cy1;  // the end points after the clip
  } cases[] = {
      {0.0f, 20.0f, 15.0f, 30.0f, true, 0.0f, 20.0f, 15.0f, 30.0f},    // wholly left: untouched
      {30.0f, 0.0f, 40.0f, 5.0f, true, 30.0f, 0.0f, 40.0f, 5.0f},      // wholly above
      {10.0f, 30.0f, 40.0f, 30.0f, false, 20.0f, 30.0f, 40.0f, 30.0f},  // enters from the left
      {30.0f, 20.0f, 80.0f, 20.0f, false, 30.0f, 20.0f, 59.0f, 20.0f},  // leaves at the right
      {30.0f, 40.0f, 30.0f, 90.0f, false, 30.0f, 40.0f, 30.0f, 49.0f},  // leaves at the bottom
      {30.0f, 0.0f, 40.0f, 20.0f, false, 35.0f, 10.0f, 40.0f, 20.0f},   // enters from the top
      // From above and left of the corner: both corrections of the first end (the
      // second from the first ceiling), which then lies right of the window: dropped.
      {0.0f, 0.0f, 50.0f, 12.0f, true, 20.0f + 10.0f * (50.0f / 12.0f), 10.0f, 50.0f, 12.0f},
      // The first end comes in, the second is corrected only along y and stays left.
      {0.0f, 0.0f, 30.0f, 100.0f, true, 23.0f, 10.0f, 30.0f + (30.0f / 100.0f) * -51.0f, 49.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
    AntialiasedLine l = line(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(l.clip(window), c.nothing);
    EXPECT_FLOAT_EQ(l.x0, c.cx0);
    EXPECT_FLOAT_EQ(l.y0, c.cy0);
    EXPECT_FLOAT_EQ(l.x1, c.cx1);
    EXPECT_FLOAT_EQ(l.y1, c.cy1);
  }
}

TEST_F(AntialiasedLineTest, PixelsOutsideTheTargetAreDropped) {
  // Lines on the last row and column light nothing past them (no wrap into the
  // next row); drawn without a clip, far end points light only the target.
  struct Case {
    float x0, y0, x1, y1;
    std::vector<std::array<int, 3>> lit;
  } cases[] = {
      {1.0f, 3.0f, 3.0f, 3.0f, {{1, 3, 31}, {2, 3, 31}}},
      {4.0f, 0.0f, 4.0f, 2.0f, {{4, 0, 31}, {4, 1, 31}}},
      {-5000.0f, 1.5f, 5000.0f, 1.5f, {{0, 1, 15}, {1, 1, 15}, {2, 1, 15}, {3, 1, 15}, {4, 1, 15},
                                       {0, 2, 16}, {1, 2, 16}, {2, 2, 16}, {3, 2, 16}, {4, 2, 16}}},
      {-0.5f, 0.0f, -0.5f, 2.0f, {{0, 0, 16}, {0, 1, 16}}},  // the column at -1 is dropped
      {1e30f, 1e30f, -1e30f, 2.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
    Target target(5, 4);
    line(c.x0, c.y0, c.x1, c.y1).draw(target.layer);
    EXPECT_EQ(target.pixels, expected(5, 4, c.lit));
  }
  // Through a window larger than the layer, the clip keeps to the layer.
  Target target(5, 4);
  AntialiasedLine l = line(-10.0f, 3.0f, 40.0f, 3.0f);
  l.drawClipped(target.layer, Window(-100, 100, -100, 100));
  EXPECT_EQ(target.pixels, expected(5, 4, {{0, 3, 31}, {1, 3, 31}, {2, 3, 31}, {3, 3, 31}}));
  EXPECT_EQ(l.count, 8);
}

TEST_F(AntialiasedLineTest, LongLinesAndTallTargetsAreDrawnInBatches) {
  // Past the pair list (1024 steps) and the row table (481 rows), with slope 1/2
  // so that every column's rows and shades are known.
  Target target(2600, 1400);
  line(0.0f, 0.0f, 2600.0f, 1300.0f).draw(target.layer);
  std::vector<std::array<int, 3>> lit;
  for (int c = 0; c < 2600; ++c) {
    const int k = c % 2 ? 16 : 0;
    lit.push_back({c, c / 2, 31 - k});
    lit.push_back({c, c / 2 + 1, k});
  }
  EXPECT_EQ(target.pixels, expected(2600, 1400, lit));

  Target tall(3, 1500);
  line(0.5f, 1499.0f, 0.5f, -20.0f).draw(tall.layer);  // upwards, starting above the layer
  std::vector<std::array<int, 3>> column;
  for (int r = 0; r < 1499; ++r) {
    column.push_back({0, r, 15});
    column.push_back({1, r, 16});
  }
  EXPECT_EQ(tall.pixels, expected(3, 1500, column));
}

TEST_F(AntialiasedLineTest, TargetsOfOtherWidthsAndHeightsTakeTurns) {
  Target narrow(10, 6);
  Target wide(30, 6);
  Target tall(10, 900);
  for (int turn = 0; turn < 2; ++turn) {
    for (Target* t : {&narrow, &wide, &tall}) {
      std::fill(t->pixels.begin(), t->pixels.end(), kBackground);
      line(2.0f, 4.0f, 6.0f, 4.0f).draw(t->layer);
      std::vector<std::array<int, 3>> lit;
      for (int c = 2; c < 6; ++c) {
        lit.push_back({c, 4, 31});
        lit.push_back({c, 5, 0});
      }
      EXPECT_EQ(t->pixels, expected(t->layer.width, t->layer.height, lit)) << t->layer.width << "x" << t->layer.height;
    }
  }
  // The tall target's far rows, then the narrow one again.
  line(2.0f, 890.0f, 6.0f, 890.0f).draw(tall.layer);
  EXPECT_EQ(tall.at(3, 890), shade(31));
  std::fill(narrow.pixels.begin(), narrow.pixels.end(), kBackground);
  line(2.0f, 1.0f, 6.0f, 1.0f).draw(narrow.layer);
  EXPECT_EQ(narrow.at(3, 1), shade(31));
  EXPECT_EQ(narrow.at(3, 2), shade(0));
}
