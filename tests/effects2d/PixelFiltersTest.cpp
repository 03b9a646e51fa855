#include "effects2d/PixelFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "layers/LayerEffectFixture.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {
class PixelFiltersTest : public LayerEffectFixture {
 protected:
  // Pixel i of a w x h layer is i + `base`.
  Layer32bpp& indexed(const std::string& name, int w, int h, uint32_t base = 0) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i) + base;
    return layer32(name, w, h, pixels);
  }
};

constexpr uint32_t kUntouched = 0xDEADBEEF;
}  // namespace

TEST_F(PixelFiltersTest, FuzzifyWithNoRadiusCopies) {
  Layer32bpp& screen = layer32("screen", 7, 5, {kUntouched});
  Layer32bpp& source = indexed("src", 7, 5, 100);
  run("FuzzifyFilter32bpp f { source = src min = const 0 max = const 0 }");
  EXPECT_EQ(pixelsOf(screen), pixelsOf(source));
}

TEST_F(PixelFiltersTest, FuzzifyTableOfFixedRadius) {
  // Generator from 1: states 997, 10969 (direction 0, radius 16: +16), then
  // 57117, ... (direction 5: trunc(sin 5 * 16) = -15 rows, trunc(cos 5 * 16) = 4 columns).
  ScrambleTable table{};
  buildScrambleTable(table, 10, 16, 16);
  EXPECT_EQ(table[0], 16);
  EXPECT_EQ(table[1], -15 * 10 + 4);
  EXPECT_EQ(table[2], -15 * 10 + 4);
  EXPECT_EQ(table[3], -12 * 10 - 10);
}

TEST_F(PixelFiltersTest, FuzzifyWrapsAtBothEndsAndOnAShortSource) {
  // n = 6 pixels; displacements +1 at the last pixel, -1 at the first, and
  // ones far larger than the picture, taken modulo 6.
  ScrambleTable table{};
  table[0] = -1;
  table[1] = 6 * 1000 + 2;
  table[2] = -6 * 1000 - 3;
  table[5] = 1;
  const std::vector<uint32_t> src = {10, 11, 12, 13, 14, 15};
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    std::vector<uint32_t> dst(6, 0);
    scramblePixels(dst.data(), src.data(), 6, table);
    EXPECT_EQ(dst, (std::vector<uint32_t>{15, 13, 15, 13, 14, 10}));
  }
  resetPixelPathForTests();

  // Through the effect: a 2 x 1 source under an 8 x 1 screen is read only in
  // its two pixels (radius 16 from the first entry wraps to 0), the rest of the screen stays.
  Layer32bpp& screen = layer32("screen", 8, 1, {kUntouched});
  layer32("short", 2, 1, {7});
  run("FuzzifyFilter32bpp f { source = short min = const 16 max = const 16 }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{7, 7, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched,
                                                     kUntouched}));
}

TEST_F(PixelFiltersTest, PixelizeUniformPatternsOnA100By60Layer) {
  // Source pixel (x, y) = y * 100 + x; blocks cut at column 96..99 and rows 56..59.
  struct Case {
    uint8_t pattern;
    int block;  // 1: the source itself
  };
  for (const Case c : {Case{0, 8}, Case{64, 8}, Case{100, 4}, Case{128, 4}, Case{150, 2}, Case{192, 2}, Case{255, 1}}) {
    repository().resetForTests();
    registerAllResources();
    Layer32bpp& screen = layer32("screen", 100, 60, {kUntouched});
    indexed("src", 100, 60);
    layer8("pat", 100, 60, {c.pattern});
    run("PixelizeFilter32bpp p { source = src pattern = pat }");
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x)
        ASSERT_EQ(at(screen, x, y), static_cast<uint32_t>(y / c.block * c.block * 100 + x / c.block * c.block))
            << "pattern " << int(c.pattern) << " at " << x << "," << y;
  }
}

TEST_F(PixelFiltersTest, PixelizeReadsEachLevelAtItsOwnCorner) {
  // 8 x 8: block byte 100 (> 64) splits it; quarter (4, 0) has 200 and splits
  // into cells: cell (4, 0) 200 copies, cell (6, 0) 150 flattens, cells (4, 2)
  // and (6, 2) 0 flatten. Quarters (0, 4) 128 and (4, 4) 129 -> cells of 0.
  std::vector<uint8_t> pattern(64, 0);
  pattern[0] = 100;
  pattern[4] = 200;
  pattern[6] = 150;
  pattern[4 * 8 + 0] = 128;
  pattern[4 * 8 + 4] = 129;
  Layer32bpp& screen = layer32("screen", 8, 8, {kUntouched});
  indexed("src", 8, 8);
  layer8("pat", 8, 8, pattern);
  run("PixelizeFilter32bpp p { source = src pattern = pat }");
  auto expect = [&](int x, int y, uint32_t value) { EXPECT_EQ(at(screen, x, y), value) << x << "," << y; };
  expect(3, 3, 0);                // quarter (0, 0) flattened
  expect(4, 0, 4);                // cell (4, 0) copies
  expect(5, 1, 13);
  expect(7, 1, 6);                // cell (6, 0) flattened to source (6, 0)
  expect(5, 3, 2 * 8 + 4);        // cell (4, 2)
  expect(3, 7, 4 * 8);            // quarter (0, 4) flattened
  expect(7, 5, 4 * 8 + 6);        // quarter (4, 4) split: cell (6, 4)
}

TEST_F(PixelFiltersTest, PixelizeStopsAtTheRowsEveryLayerHolds) {
  // A pattern of 3 rows under a 4-row screen: the last row is left.
  Layer32bpp& screen = layer32("screen", 4, 4, {kUntouched});
  indexed("src", 4, 4);
  layer8("pat", 4, 3, {255});
  run("PixelizeFilter32bpp p { source = src pattern = pat }");
  EXPECT_EQ(at(screen, 3, 2), 11u);
  EXPECT_EQ(at(screen, 0, 3), kUntouched);
}

TEST_F(PixelFiltersTest, ColorFilterEveryWord) {
  // Source red 0x22, green 0x33, blue 0x44 with alpha 0x11; destination alpha 0xAB stays.
  struct Case {
    const char* word;
    uint32_t expected;
  };
  for (const Case c : {Case{"swapBGR", 0xAB443322}, Case{"swapRBG", 0xAB224433}, Case{"invertRGB", 0xABDDCCBB},
                       Case{"invertR", 0xABDD3344}, Case{"invertG", 0xAB22CC44}, Case{"invertB", 0xAB2233BB},
                       Case{"desaturate", 0xAB333333}, Case{"invert_desaturate", 0xABCCCCCC}}) {
    for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
      setPixelPath(path);
      repository().resetForTests();
      registerAllResources();
      Layer32bpp& screen = layer32("screen", 5, 1, {0xAB000000});
      layer32("src", 5, 1, {0x11223344});
      run(std::string("ColorFilter32bpp f { source = src type = \"") + c.word + "\" }");
      EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(5, c.expected)) << c.word;
    }
  }
  resetPixelPathForTests();
}

TEST_F(PixelFiltersTest, ColorFilterDesaturateAndWrongWord) {
  Layer32bpp& screen = layer32("screen", 2, 1);
  layer32("src", 2, 1, {0x00FF0000, 0x0000FF00});
  run("ColorFilter32bpp f { source = src type = \"desaturate\" }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x00000000, 0x00FFFFFF}));
  EXPECT_EQ(runError("ColorFilter32bpp g { source = src type = \"invert\" }"),
            "ColorFilter32bpp: wrong type name: invert");
}

TEST_F(PixelFiltersTest, HighlightNeedsExactWhite) {
  window("screen_window", 0, 4, 0, 4);
  Layer32bpp& screen = layer32("screen", 4, 4, {0x01FFFFFF});
  layer32("glow", 1, 1, {0x00123456});
  run("HighlightFilter32bpp h { glow = glow }");
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(16, 0x01FFFFFF));
}

TEST_F(PixelFiltersTest, HighlightAtMost64InRowMajorOrder) {
  // 128 highlights: a 1 x 1 glow lands on each of the first 64 (rows 0 to 3).
  window("screen_window", 0, 8, 0, 16);
  Layer32bpp& screen = layer32("screen", 16, 8, {0x00FFFFFF});
  layer32("glow", 1, 1, {0x00000001});
  run("HighlightFilter32bpp h { glow = glow }");
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(at(screen, x, y), y < 4 ? 1u : 0x00FFFFFFu) << x << "," << y;
}

TEST_F(PixelFiltersTest, HighlightGlowsMakeNoNewHighlightsWithinAFrame) {
  // One white pixel at (3, 3) and a white 3 x 3 glow: only its 3 x 3 square
  // turns white, and a glow at 50 % render blends over it.
  window("screen_window", 0, 8, 0, 8);
  Layer32bpp& screen = layer32("screen", 8, 8, {0});
  screen.pixels[3 * 8 + 3] = 0x00FFFFFF;
  layer32("glow", 3, 3, {0x00FFFFFF});
  run("HighlightFilter32bpp h { glow = glow }");
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      ASSERT_EQ(at(screen, x, y), inside ? 0x00FFFFFFu : 0u) << x << "," << y;
    }
  // Render values that name no operation draw nothing.
  for (const char* render : {"-9999", "9999"}) {
    Layer32bpp& other = layer32(std::string("s") + render, 8, 8, {0});
    other.pixels[0] = 0x00FFFFFF;
    run(std::string("HighlightFilter32bpp h") + render + " { screen = s" + render + " glow = glow render = const " +
        render + " }");
    EXPECT_EQ(other.pixels[1], 0u);
  }
}

TEST_F(PixelFiltersTest, KelvaneTurnsWholeBlocksAndTwiceIsTheIdentity) {
  Layer32bpp& square = indexed("screen", 2, 2);
  run("KelvaneDither32bpp k { }");
  EXPECT_EQ(pixelsOf(square), (std::vector<uint32_t>{3, 2, 1, 0}));

  // Odd sizes: the last column and row stay as they were.
  Layer32bpp& odd = indexed("odd", 3, 3);
  run("KelvaneDither32bpp k2 { screen = odd }");
  EXPECT_EQ(pixelsOf(odd), (std::vector<uint32_t>{4, 3, 2, 1, 0, 5, 6, 7, 8}));

  struct Size {
    int w, h;
  };
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference})
    for (const Size s : {Size{8, 6}, Size{9, 7}, Size{1, 1}, Size{17, 2}, Size{2, 17}}) {
      setPixelPath(path);
      const std::string name = "l" + std::to_string(s.w) + "x" + std::to_string(s.h) + (path == PixelPath::Fast ? "f" : "r");
      Layer32bpp& layer = indexed(name, s.w, s.h, 5);
      const std::vector<uint32_t> before = pixelsOf(layer);
      run("KelvaneDither32bpp k" + name + " { screen = " + name + " }");
      if (s.w >= 2 && s.h >= 2) {
        EXPECT_NE(pixelsOf(layer), before);
      }
      repository().aquire<Modifier>("k" + name).execute(1.0f);
      EXPECT_EQ(pixelsOf(layer), before) << s.w << " x " << s.h;
    }
  resetPixelPathForTests();
}

TEST_F(PixelFiltersTest, OstrulColoursWherePatternBeatsTheThreshold) {
  // Thresholds 97 to 100 of the register: 26, 141, 70, 35.
  const std::array<uint8_t, 4096>& thresholds = jitterThresholds();
  EXPECT_EQ(thresholds[97], 26);
  EXPECT_EQ(thresholds[98], 141);
  EXPECT_EQ(thresholds[99], 70);
  EXPECT_EQ(thresholds[100], 35);
  Layer32bpp& screen = layer32("screen", 4, 1, {kUntouched});
  layer8("pat", 4, 1, {27, 141, 0, 255});
  run("OstrulTreshold32bpp o { pattern = pat color = const ( 300 , 16.9 , -4 ) }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x00FF1000, kUntouched, kUntouched, 0x00FF1000}));
}

TEST_F(PixelFiltersTest, OstrulNeverColoursPatternZeroAndIsTheSameEveryFrame) {
  CaseRandom random(17);
  std::vector<uint8_t> pattern = random.bytes(64 * 80);
  for (size_t i = 0; i < pattern.size(); i += 3) pattern[i] = 0;
  Layer32bpp& screen = layer32("screen", 64, 80, {kUntouched});
  layer8("pat", 64, 80, pattern);
  run("OstrulTreshold32bpp o { pattern = pat }");
  const std::vector<uint32_t> first = pixelsOf(screen);
  int coloured = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if (pattern[i] == 0) {
      ASSERT_EQ(first[i], kUntouched) << i;
    }
    ASSERT_TRUE(first[i] == kUntouched || first[i] == 0x00FFFFFFu) << i;
    coloured += first[i] != kUntouched;
  }
  EXPECT_GT(coloured, 0);
  std::fill(screen.pixels, screen.pixels + screen.elementCount(), kUntouched);
  repository().aquire<Modifier>("o").execute(5.0f);
  EXPECT_EQ(pixelsOf(screen), first);
}
