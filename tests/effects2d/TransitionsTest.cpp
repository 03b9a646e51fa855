// The transitions on small hand-made layers, every expectation computed by hand.
#include "effects2d/Transitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layers/LayerEffectFixture.h"

namespace {
class TransitionsTest : public LayerEffectFixture {
 protected:
  void fresh() {
    TearDown();
    SetUp();
  }
  // A 2 x 100 picture whose row y is y + 1.
  Layer32bpp& rowsPicture() {
    std::vector<uint32_t> pixels(200);
    for (int i = 0; i < 200; ++i) pixels[i] = static_cast<uint32_t>(i / 2 + 1);
    return layer32("screen", 2, 100, pixels);
  }
  // A 100 x 2 picture whose column x is x + 1.
  Layer32bpp& columnsPicture() {
    std::vector<uint32_t> pixels(200);
    for (int i = 0; i < 200; ++i) pixels[i] = static_cast<uint32_t>(i % 100 + 1);
    return layer32("screen", 100, 2, pixels);
  }

  // Pattern bytes p in a row; target pixels 0x00T..., source pixels 0xAA....
  static constexpr uint32_t kTarget = 0x00204060u;
  static constexpr uint32_t kSource = 0xAAFF8040u;
  Layer32bpp& patternScene(const std::vector<uint8_t>& pattern) {
    const int n = static_cast<int>(pattern.size());
    layer32("picture", n, 1, {kSource});
    layer8("pattern", n, 1, pattern);
    return layer32("screen", n, 1, {kTarget});
  }
};
}  // namespace

TEST_F(TransitionsTest, EcouleRepeatsTheRowOrColumnAtItsPosition) {
  // Each case: the direction, t, and the row (column) that pixel y (x) ends
  // with, as first changed index and the value repeated there.
  struct Case {
    const char* direction;
    float t;
    int from, to;  // indices from..to (inclusive) take value `value`
    uint32_t value;
  };
  const Case cases[] = {
      {"up", 0.5f, 50, 99, 51},  {"up", 3.0f, 99, 99, 100},  {"up", 0.0f, 0, 99, 1},
      {"up", -0.5f, 0, 99, 1},   {"down", 0.0f, 0, 0, 1},    {"down", 0.5f, 0, 50, 51},
      {"down", 1.0f, 0, 99, 100}, {"down", 7.0f, 0, 99, 100}, {"left", 0.25f, 0, 25, 26},
      {"left", 1.0f, 0, 99, 100}, {"right", 0.0f, 0, 99, 1},  {"right", -2.0f, 0, 99, 1},
      {"right", 0.5f, 50, 99, 51}, {"right", 1.0f, 99, 99, 100},
  };
  for (const Case& c : cases) {
    fresh();
    const bool rows = std::string(c.direction) == "up" || std::string(c.direction) == "down";
    Layer32bpp& screen = rows ? rowsPicture() : columnsPicture();
    run(std::string("EcouleImage32bpp e { direction = \"") + c.direction + "\" }", c.t);
    for (int i = 0; i < 100; ++i) {
      const uint32_t expected = i >= c.from && i <= c.to ? c.value : static_cast<uint32_t>(i + 1);
      for (int j = 0; j < 2; ++j)
        ASSERT_EQ(rows ? at(screen, j, i) : at(screen, i, j), expected) << c.direction << " " << c.t << " at " << i;
    }
  }
}

TEST_F(TransitionsTest, EcouleRefusesAnotherDirectionWord) {
  layer32("screen", 2, 2);
  EXPECT_EQ(runError("EcouleImage32bpp e { direction = \"Up\" }", 0.5f), "EcouleImage32bpp: wrong direction name: Up");
}

TEST_F(TransitionsTest, BoolTakesTheSourceUpToTheThreshold) {
  const std::vector<uint8_t> pattern = {0, 1, 128, 129, 254, 255};
  struct Case {
    float t;
    int copied;  // the first `copied` pattern entries take the source
  };
  for (const Case& c : {Case{0.0f, 1}, Case{-0.5f, 1}, Case{0.5f, 3}, Case{255.0f / 256, 6}, Case{1.0f, 6}}) {
    fresh();
    Layer32bpp& screen = patternScene(pattern);
    run("PatternTransition32bpp p { source = picture pattern = pattern }", c.t);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(at(screen, i, 0), i < c.copied ? kSource : kTarget) << c.t << " " << i;
  }
}

TEST_F(TransitionsTest, AlphaBlendsThirtyTwoLevelsBelowTheThreshold) {
  // t = 0.5: T = 128. p = 96 copies, 112 is the half blend (level 16), 128 keeps.
  Layer32bpp& screen = patternScene({0, 95, 96, 112, 128, 129, 255});
  run("PatternTransition32bpp p { source = picture pattern = pattern type = \"alpha\" }", 0.5f);
  EXPECT_EQ(pixelsOf(screen),
            (std::vector<uint32_t>{kSource, kSource, kSource, 0x008F6050u, kTarget, kTarget, kTarget}));
}

TEST_F(TransitionsTest, AlphaWithAPatternOf255KeepsTheTargetUntilTheEnd) {
  Layer32bpp& screen = patternScene({255, 255, 255});
  for (float t : {0.0f, 0.5f, 0.999f}) {
    run("PatternTransition32bpp p { source = picture pattern = pattern type = \"alpha\" }", t);
    EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(3, kTarget)) << t;
    repository().destroy("p");
  }
  run("PatternTransition32bpp p { source = picture pattern = pattern type = \"alpha\" }", 1.0f);
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(3, kSource));
}

TEST_F(TransitionsTest, AddWithRadiusZeroBrightensOnlyThePatternLevelOfTheThreshold) {
  // T = 128: only p = 128 changes, its target added to glow entry 128.
  Layer32bpp& screen = layer32("screen", 4, 1, {0x00405060u, 0x00405060u, 0x00F0F0F0u, 0x00405060u});
  layer32("picture", 4, 1, {kSource});
  layer8("pattern", 4, 1, {127, 128, 128, 129});
  Palette& glow = palette("glow");
  glow.entries[128].set(0x00102030u);
  run("PatternTransition32bpp p { source = picture pattern = pattern palette = glow type = \"add\" "
      "radius = const 0 }",
      0.5f);
  // 0xF0 + 0x20 in each channel: 254, plus the carry from below; red's carry lands in alpha.
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{kSource, 0x00507090u, 0x00FFFFFEu | 0x01000000u, 0x00405060u}));
}

TEST_F(TransitionsTest, AddWithABlackGlowOnlyDropsTheLowBitsOfTheBand) {
  // T = 128, R = 2: the band 126..130; below it the base is the source.
  Layer32bpp& screen = layer32("screen", 7, 1, {0x01234567u});
  layer32("picture", 7, 1, {0xFF89ABCDu});
  layer8("pattern", 7, 1, {125, 126, 127, 128, 129, 130, 131});
  palette("glow");
  run("PatternTransition32bpp p { source = picture pattern = pattern palette = glow type = \"add\" "
      "radius = const 2 }",
      0.5f);
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0xFF89ABCDu, 0xFE88AACCu, 0xFE88AACCu, 0x00224466u,
                                                     0x00224466u, 0x00224466u, 0x01234567u}));
}

TEST_F(TransitionsTest, AddRadiusAbove127KeepsTheGlowInsideThePalette) {
  // T = 0 and radius 200 counts as 127: p = 127 takes glow entry 255, p = 128 is outside the band.
  Layer32bpp& screen = layer32("screen", 2, 1, {0x00000000u});
  layer32("picture", 2, 1, {kSource});
  layer8("pattern", 2, 1, {127, 128});
  Palette& glow = palette("glow");
  glow.entries[255].set(0x00060606u);
  run("PatternTransition32bpp p { source = picture pattern = pattern palette = glow type = \"add\" "
      "radius = const 200 }",
      0.0f);
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x00060606u, 0x00000000u}));
}

TEST_F(TransitionsTest, AWrongTypeWordIsAnErrorExceptAtTheEnd) {
  Layer32bpp& screen = patternScene({0, 0});
  EXPECT_EQ(runError("PatternTransition32bpp p { source = picture pattern = pattern type = \"fade\" }", 0.5f),
            "PatternTransition32bpp: wrong type name: fade");
  repository().destroy("p");
  EXPECT_EQ(runError("PatternTransition32bpp p { source = picture pattern = nothing type = \"fade\" }", 1.0f),
            "(no error)");
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(2, kSource));
}

TEST_F(TransitionsTest, SmallerSourcesAndPatternsAreReadOnlyWhereTheyHoldTheRows) {
  // 3 x 3 screen: a 3 x 2 source and a 3 x 3 pattern change rows 0 and 1; a
  // 3 x 1 pattern only row 0. The end copy covers the 6 pixels both hold.
  for (int patternRows : {3, 1}) {
    fresh();
    Layer32bpp& screen = layer32("screen", 3, 3, {kTarget});
    layer32("picture", 3, 2, {kSource});
    layer8("pattern", 3, patternRows, {0});
    run("PatternTransition32bpp p { source = picture pattern = pattern }", 0.5f);
    const int changedRows = std::min(2, patternRows);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(screen.pixels[i], i < 3 * changedRows ? kSource : kTarget) << i;
  }
  fresh();
  Layer32bpp& screen = layer32("screen", 3, 3, {kTarget});
  layer32("picture", 2, 3, {kSource});
  run("PatternTransition32bpp p { source = picture }", 1.0f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(screen.pixels[i], i < 6 ? kSource : kTarget) << i;
}

TEST_F(TransitionsTest, ScreenIsAnInitializerAndHoldsItsCreationSize) {
  layer32("screen", 2, 2);
  layer32("other", 2, 2);
  create("PatternTransition32bpp p { }");
  EXPECT_NE(errorOf([&] { repository().modify(script("p { screen = other }")); }), "(no error)");
}
