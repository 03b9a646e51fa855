/*
 * Checks the effects that halve a layer by averaging 2 x 2 blocks and the one that copies a
 * rectangle out of a larger layer. Source pixels are chosen so that a result reveals which pixels
 * it came from. Targets are filled with a marker beforehand, so a pixel that should stay unwritten
 * shows up when it is touched. Targets that do not match the output size check the clipping and
 * the row stepping.
 */
#include "layers/effects/ScaleEffects.h"

#include <gtest/gtest.h>

#include "layers/LayerEffectFixture.h"

namespace {
class ScaleEffectsTest : public LayerEffectFixture {};
}  // namespace

TEST_F(ScaleEffectsTest, ScaleDown32bppAveragesBlocksWithTheLowBitsDropped) {
  // Blocks: four 0xFFFFFFFF; blues 1, 2, 3, 4; the red channel 0x10, 0x20, 0x30, 0x44.
  layer32("big", 6, 2, {0xFFFFFFFF, 0xFFFFFFFF, 1, 2, 0x100000, 0x200000,  //
                        0xFFFFFFFF, 0xFFFFFFFF, 3, 4, 0x300000, 0x440000});
  Layer32bpp& half = layer32("half", 3, 1, {0xDEADBEEF});
  run("ScaleDown32bpp s { screen = half source = big }");
  // Each channel is divided by four before adding. 0xFF gives 4 * 63 = 252 = 0xFC, the blues 1 to
  // 4 give 0 + 0 + 0 + 1, and the reds give 4 + 8 + 12 + 17 = 41 = 0x29.
  EXPECT_EQ(pixelsOf(half), (std::vector<uint32_t>{0x00FCFCFC, 0x00000001, 0x00290000}));
}

TEST_F(ScaleEffectsTest, ScaleDown32bppDefaultsAverageTheScreenIntoTheDefaultLayer) {
  std::vector<uint32_t> screen(8 * 4);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint32_t>(i % 8) * 4;  // blue = 4 * column
  layer32("screen", 8, 4, screen);
  Layer32bpp& target = layer32("default_layer_symbol", 4, 2, {0xDEADBEEF});
  // The empty block reads screen and writes default_layer_symbol. The first block averages blues
  // 0, 4, 0, 4 to 2.
  run("ScaleDown32bpp s { }");
  EXPECT_EQ(pixelsOf(target), (std::vector<uint32_t>{2, 10, 18, 26, 2, 10, 18, 26}));
}

TEST_F(ScaleEffectsTest, ScaleDown8bppTakesTheTruncatedMean) {
  layer8("big", 4, 2, std::vector<uint8_t>{1, 2, 255, 255, 3, 4, 255, 255});
  Layer8bpp& half = layer8("half", 2, 1, {9});
  run("ScaleDown8bpp s { screen = half source = big }");
  // Here the sum comes before the division: 10 / 4 gives 2, and 255 stays 255 where the 32-bit
  // effect yields 252.
  EXPECT_EQ(bytesOf(half), (std::vector<uint8_t>{2, 255}));
}

TEST_F(ScaleEffectsTest, ScaleDownTargetsOfOtherSizesStayInBounds) {
  // A 6 x 5 source with blue 4 * column and green 16 * row; its odd last row is not read.
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) pixels.push_back(static_cast<uint32_t>(4 * x) | static_cast<uint32_t>(16 * y) << 8);
  // Columns 2x and 2x + 1 average to blue 8x + 2, rows 2y and 2y + 1 to green 32y + 8. The inputs
  // are multiples of four, so the dropped low bits cost nothing.
  layer32("src", 6, 5, pixels);
  // Output (x, y) of the 3 x 2 average.
  auto o = [](int x, int y) { return static_cast<uint32_t>(8 * x + 2) | static_cast<uint32_t>(32 * y + 8) << 8; };
  const uint32_t k = 0xDEADBEEF;
  struct Case {
    int w, h;
    std::vector<uint32_t> expected;  // at the target's own pitch
  } cases[] = {
      {2, 1, {o(0, 0), o(1, 0)}},  // narrower and shorter: cut
      {4, 3, {o(0, 0), o(1, 0), o(2, 0), k, o(0, 1), o(1, 1), o(2, 1), k, k, k, k, k}},  // larger
      {1, 4, {o(0, 0), o(0, 1), k, k}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "t" + std::to_string(n++);
    SCOPED_TRACE(name);
    Layer32bpp& target = layer32(name, c.w, c.h, {k});
    run("ScaleDown32bpp s" + name + " { screen = " + name + " source = src }");
    EXPECT_EQ(pixelsOf(target), c.expected);
  }
  Layer8bpp& tiny = layer8("tiny", 1, 1, {7});
  layer8("odd", 3, 1, {200});  // one row: no whole block
  run("ScaleDown8bpp s8 { screen = tiny source = odd }");
  EXPECT_EQ(bytesOf(tiny), std::vector<uint8_t>{7});
}

TEST_F(ScaleEffectsTest, CropCopiesFromThePositionAndStopsAtTheSourcesEdges) {
  std::vector<uint32_t> pixels;
  // The value spells out its origin: 2110 is row 21, column 10.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 20; ++x) pixels.push_back(static_cast<uint32_t>(y * 100 + x));
  layer32("big", 20, 30, pixels);
  const uint32_t k = 0xDEADBEEF;
  // A position left out counts as 0. Parts beyond the source are left unwritten; they neither wrap
  // to the next row nor pull the rectangle back inside.
  struct Case {
    std::string position;
    std::vector<uint32_t> expected;  // a 3 x 2 target
  } cases[] = {
      {"pos_x = const 10 pos_y = const 20", {2010, 2011, 2012, 2110, 2111, 2112}},
      {"pos_x = create Integer m = pivot -5", {0, 1, 2, 100, 101, 102}},  // the range makes it 0
      {"pos_x = const 18 pos_y = const 29", {2918, 2919, k, k, k, k}},   // past the right and bottom edges
      {"pos_x = const 20", {k, k, k, k, k, k}},
      {"pos_y = const 9999", {k, k, k, k, k, k}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "t" + std::to_string(n++);
    SCOPED_TRACE(c.position);
    Layer32bpp& target = layer32(name, 3, 2, {k});
    run("Crop32bpp c" + name + " { screen = " + name + " source = big " + c.position + " }");
    EXPECT_EQ(pixelsOf(target), c.expected);
  }
}
