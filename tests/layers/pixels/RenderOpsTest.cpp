/*
 * Checks the per-pixel blend functions by calling them through their tables and comparing whole
 * 32-bit results. Render values 0 to 32 run from keeping the destination to copying the source,
 * and 33 to 35 add or subtract. The level and alpha tables are then held to that same table, so
 * the hand-worked values vouch for all three. The last test covers lookup by number, where
 * out-of-range values must give null.
 */
#include "layers/pixels/RenderOps.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "layers/PixelTestSupport.h"

namespace {
constexpr uint32_t kWhite = 0x00FFFFFF;

// Indexes the table with no range check, so render must be 0 to 35.
uint32_t op(int render, uint32_t s, uint32_t d) { return renderOpTable[render](s, d); }
// Returns a signed int so that source minus destination can go negative.
int channel(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; }
}  // namespace

TEST(RenderOps, WhiteOverBlackAtLevels) {
  struct Case {
    int level;
    uint32_t channelValue;
  };
  // Results fall slightly below the exact fraction: level 24 gives BD (189), where 255 * 24 / 32
  // is 191.25.
  const Case cases[] = {{16, 0x7F}, {8, 0x3F}, {24, 0xBD}, {1, 0x07}, {31, 0xF8}};
  for (const Case& c : cases)
    EXPECT_EQ(op(c.level, kWhite, 0), c.channelValue * 0x010101u) << "level " << c.level;
}

TEST(RenderOps, AlphaByteByLevel) {
  // AA and 55 share no set bit, so a mixed alpha cannot pass for either. The three lists below
  // cover each level from 0 to 32 once.
  const uint32_t s = 0xAA000000u | 0x123456, d = 0x55000000u | 0x654321;
  const int keepsDestinationAlpha[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11};
  const int takesSourceAlpha[] = {21, 23, 25, 27, 28, 29, 30, 31, 32};
  const int givesZeroAlpha[] = {8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 26};
  for (int k : keepsDestinationAlpha) EXPECT_EQ(op(k, s, d) >> 24, 0x55u) << "level " << k;
  for (int k : takesSourceAlpha) EXPECT_EQ(op(k, s, d) >> 24, 0xAAu) << "level " << k;
  for (int k : givesZeroAlpha) EXPECT_EQ(op(k, s, d) >> 24, 0u) << "level " << k;
}

// Every level k stays within 4 of D + (S - D) * k / 32 in each colour channel,
// and no channel spills into another.
TEST(RenderOps, LevelsFollowTheirFraction) {
  CaseRandom random(1);
  for (int n = 0; n < 20000; ++n) {
    uint32_t s = random.pixel(), d = random.pixel();
    for (int k = 1; k <= 31; ++k) {
      uint32_t r = op(k, s, d);
      // Alpha is left out because it doesn't follow the fraction.
      for (int c = 0; c < 3; ++c) {
        double exact = channel(d, c) + (channel(s, c) - channel(d, c)) * k / 32.0;
        EXPECT_LT(std::abs(channel(r, c) - exact), 4.0) << "level " << k << " s " << s << " d " << d;
      }
    }
  }
}

TEST(RenderOps, KeepCopyAndTableAddSubtract) {
  struct Case {
    int render;
    uint32_t s, d, expected;
  };
  const Case cases[] = {
      {0, 0x12345678, 0x9ABCDEF0, 0x9ABCDEF0},
      {32, 0x12345678, 0x9ABCDEF0, 0x12345678},
      // 33: blue F0 + 20 overflows to FE and leaves its carry in green.
      {33, 0x000000F0, 0x00000020, 0x000001FE},
      // 33: two overflows in a row: the upper byte becomes FF.
      {33, 0x0000F0F0, 0x00002020, 0x0001FFFE},
      // 34: 10 - 20 in blue: blue 0, the borrow runs up: green 1, red 1, alpha FF.
      {34, 0x00000020, 0x00000010, 0xFF010100},
      {34, 0x00102030, 0x00405060, 0x00303030},
      // 35 wraps: blue 80 + 80 carries into green.
      {35, 0x00000080, 0x00000080, 0x00000100},
      {35, 0xFF000000, 0x01000000, 0x00000000},
  };
  for (const Case& c : cases) EXPECT_EQ(op(c.render, c.s, c.d), c.expected) << "render " << c.render;
}

TEST(RenderOps, LevelAndAlphaTables) {
  CaseRandom random(2);
  for (int n = 0; n < 200; ++n) {
    uint32_t s = random.pixel(), d = random.pixel();
    for (int j = 0; j <= 32; ++j) EXPECT_EQ(levelOpTable[j](s, d), op(32 - j, s, d));
    // Rounding up makes alpha 1 already level 1, and 249 a full copy: (249 + 7) >> 3 = 32.
    for (int a = 0; a <= 255; ++a) EXPECT_EQ(alphaOpTable[a](s, d), op((a + 7) >> 3, s, d)) << "alpha " << a;
  }
  EXPECT_EQ(levelOpTable[0], renderOpTable[32]);
  EXPECT_EQ(levelOpTable[32], renderOpTable[0]);
  EXPECT_EQ(alphaOpTable[0], renderOpTable[0]);
  EXPECT_EQ(alphaOpTable[8], renderOpTable[1]);
  EXPECT_EQ(alphaOpTable[9], renderOpTable[2]);
  EXPECT_EQ(alphaOpTable[248], renderOpTable[31]);
  EXPECT_EQ(alphaOpTable[249], renderOpTable[32]);
  EXPECT_EQ(alphaOpTable[255], renderOpTable[32]);
}

TEST(RenderOps, ValuesOutsideTheTableNameNoOperation) {
  // 256 and 291 count as keyed below, yet they too have no operation here.
  for (int render : {-1, 36, 100, 255, 256, 291, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
    EXPECT_EQ(renderOpFor(render), nullptr) << render;
  }
  for (int render = 0; render < 36; ++render) EXPECT_EQ(renderOpFor(render), renderOpTable[render]);
  EXPECT_TRUE(isKeyedRenderOp(256));
  EXPECT_TRUE(isKeyedRenderOp(291));
  EXPECT_FALSE(isKeyedRenderOp(292));
  EXPECT_FALSE(isKeyedRenderOp(255));
}
