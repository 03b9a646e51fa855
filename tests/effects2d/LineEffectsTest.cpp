#include "effects2d/LineEffects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "animation/RandomGenerator.h"
#include "core/ReferenceManual.h"
#include "layers/LayerEffectFixture.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {
constexpr uint32_t kUntouched = 0xDEADBEEF;

class LineEffectsTest : public LayerEffectFixture {
 protected:
  void SetUp() override {
    LayerEffectFixture::SetUp();
    RandomGenerator::resetSeedCounterForTests();
  }
  void TearDown() override {
    RandomGenerator::resetSeedCounterForTests();
    resetPixelPathForTests();
    LayerEffectFixture::TearDown();
  }
  // Pixel (x, y) is y * 256 + x + 1.
  Layer32bpp& indexed(const std::string& name, int w, int h) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(y * 256 + x + 1);
    return layer32(name, w, h, pixels);
  }
  static uint32_t px(int x, int y) { return static_cast<uint32_t>(y * 256 + x + 1); }
  // Row y of the screen after a shift of `shift` of a source as wide as the screen.
  static std::vector<uint32_t> shiftedRow(int width, int y, int shift) {
    std::vector<uint32_t> row(static_cast<size_t>(width), kUntouched);
    for (int x = 0; x < width; ++x)
      if (x - shift >= 0 && x - shift < width) row[static_cast<size_t>(x)] = px(x - shift, y);
    return row;
  }
  static std::vector<uint32_t> rowOf(const Layer32bpp& layer, int y) {
    return {layer.pixels + static_cast<size_t>(y) * layer.width, layer.pixels + static_cast<size_t>(y + 1) * layer.width};
  }
};
}  // namespace

TEST_F(LineEffectsTest, CanalPlusBelowOneShiftsNothing) {
  for (const char* intensity : {"0.99", "0", "-3", "-9999"}) {
    Layer32bpp& screen = layer32(std::string("s") + intensity, 16, 4, {kUntouched});
    indexed(std::string("src") + intensity, 16, 4);
    run(std::string("CanalPlus32bpp c") + intensity + " { screen = s" + intensity + " source = src" + intensity +
        " intensity = const " + intensity + " }");
    for (int y = 0; y < 4; ++y) EXPECT_EQ(rowOf(screen, y), shiftedRow(16, y, 0)) << intensity << " row " << y;
  }
}

TEST_F(LineEffectsTest, CanalPlusTenShiftsFromTheRunsGenerators) {
  // The first generator of the run has seed 3: draws of scale 10 give 0, 5, 6, 7.
  Layer32bpp& screen = layer32("screen", 16, 4, {kUntouched});
  indexed("src", 16, 4);
  run("CanalPlus32bpp c { source = src }");
  const int shifts[] = {0, 5, 6, 7};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(rowOf(screen, y), shiftedRow(16, y, shifts[y])) << "row " << y;
  // The next frame builds the next generator (seed 4): every shift stays within 0 to 9.
  Modifier& effect = repository().aquire<Modifier>("c");
  for (int frame = 1; frame < 40; ++frame) {
    effect.execute(static_cast<float>(frame));
    const auto& engine = static_cast<CanalPlus32bpp&>(effect).engine();
    for (int row = engine.firstRow(); row < engine.lastRow(); ++row) {
      ASSERT_GE(engine.shiftOf(row), 0);
      ASSERT_LE(engine.shiftOf(row), 9);
    }
  }
}

TEST_F(LineEffectsTest, ALargerSourceShowsItsMiddle) {
  // A 8 x 6 source on a 4 x 2 screen: top 1 - 3 = -2 and left 2 - 4 = -2, so
  // source rows 2 and 3, columns 2 to 5.
  Layer32bpp& screen = layer32("screen", 4, 2, {kUntouched});
  indexed("src", 8, 6);
  run("CanalPlus32bpp c { source = src intensity = const 0 }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{px(2, 2), px(3, 2), px(4, 2), px(5, 2), px(2, 3), px(3, 3),
                                                     px(4, 3), px(5, 3)}));
  // Shifted lines of a wider source lose their right end. This run's
  // generator is the second (seed 4): shifts 0, 6, 4, 6 from column -2.
  Layer32bpp& wide = layer32("wide", 4, 4, {kUntouched});
  indexed("src2", 8, 4);
  run("CanalPlus32bpp d { screen = wide source = src2 }");
  EXPECT_EQ(rowOf(wide, 0), (std::vector<uint32_t>{px(2, 0), px(3, 0), px(4, 0), px(5, 0)}));
  EXPECT_EQ(rowOf(wide, 1), std::vector<uint32_t>(4, kUntouched));  // starts at column 4
  EXPECT_EQ(rowOf(wide, 2), (std::vector<uint32_t>{kUntouched, kUntouched, px(0, 2), px(1, 2)}));
}

TEST_F(LineEffectsTest, CanalPlusFilterAmplitudeZeroCopiesTheCentredSource) {
  // A 2 x 2 source on a 4 x 4 screen lands at (1, 1).
  Layer32bpp& screen = layer32("screen", 4, 4, {kUntouched});
  indexed("src", 2, 2);
  run("CanalPlusFilter32bpp f { source = src amplitude = const 0 }", 0.7f);
  const uint32_t u = kUntouched;
  EXPECT_EQ(pixelsOf(screen),
            (std::vector<uint32_t>{u, u, u, u, u, px(0, 0), px(1, 0), u, u, px(0, 1), px(1, 1), u, u, u, u, u}));
}

TEST_F(LineEffectsTest, CanalPlusFilterShiftsByTheCosine) {
  // Frequency 0: every row shifts by trunc(cos(t) * amplitude). At t = pi,
  // amplitude 2: -2, so the left end is cut; at t = 0.5: trunc(1.755) = 1.
  Layer32bpp& screen = layer32("screen", 4, 2, {kUntouched});
  indexed("src", 4, 2);
  run("CanalPlusFilter32bpp f { source = src amplitude = const 2 frequency = const 0 }", 3.14159265f);
  EXPECT_EQ(rowOf(screen, 0), (std::vector<uint32_t>{px(2, 0), px(3, 0), kUntouched, kUntouched}));
  EXPECT_EQ(rowOf(screen, 1), (std::vector<uint32_t>{px(2, 1), px(3, 1), kUntouched, kUntouched}));
  Layer32bpp& other = layer32("other", 4, 1, {kUntouched});
  indexed("src2", 4, 1);
  run("CanalPlusFilter32bpp g { screen = other source = src2 amplitude = const 2 frequency = const 0 }", 0.5f);
  EXPECT_EQ(rowOf(other, 0), (std::vector<uint32_t>{kUntouched, px(0, 0), px(1, 0), px(2, 0)}));
  // Frequency 1 at t = 0: rows 0 to 2 shift by trunc(16 cos i) = 16, 8, -6.
  Layer32bpp& tall = layer32("tall", 40, 3, {kUntouched});
  indexed("src3", 40, 3);
  run("CanalPlusFilter32bpp h { screen = tall source = src3 }", 0.0f);
  EXPECT_EQ(rowOf(tall, 0), shiftedRow(40, 0, 16));
  EXPECT_EQ(rowOf(tall, 1), shiftedRow(40, 1, 8));
  EXPECT_EQ(rowOf(tall, 2), shiftedRow(40, 2, -6));
}

TEST_F(LineEffectsTest, NoiseLinesDashesAndGaps) {
  // From seed 1: gap 1 + (63 * 997 >> 16) = 1, dash 4 + (28 * 10969 >> 16) =
  // 8, then a gap of 1 + (63 * 57117 >> 16) = 55 passes the end of the row.
  NoiseLinesEngine engine(10, 1);
  engine.color = 0x00112233;
  engine.seed = 1;
  std::vector<uint32_t> row(10, kUntouched);
  engine.drawLine(row.data());
  const uint32_t c = 0x00112233;
  EXPECT_EQ(row, (std::vector<uint32_t>{kUntouched, c, c, c, c, c, c, c, c, kUntouched}));

  // Gaps and dashes of 0 or less still move on by a pixel, and a dash is
  // never cut to a negative length: every pixel of the row is filled.
  engine.gapMin = engine.gapMax = -5;
  engine.lengthMin = engine.lengthMax = -7;
  engine.render = 35;
  std::vector<uint32_t> zeros(10, 0);
  engine.drawLine(zeros.data());
  EXPECT_EQ(zeros, (std::vector<uint32_t>{0, c, 0, c, 0, c, 0, c, 0, c}));
}

namespace {
// What `engine` leaves on `pixels`, followed by its seed: the flagged lines
// one after another through drawLine on the reference path, the frame's
// draw on the others (the path is already set).
std::vector<uint32_t> noiseLinesResult(NoiseLinesEngine& engine, std::vector<uint32_t> pixels, PixelPath path) {
  if (path == PixelPath::Reference) {
    for (int y = 0; y < engine.height; ++y)
      if (engine.lineFlags[static_cast<size_t>(y)])
        engine.drawLine(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(engine.width));
  } else {
    engine.draw(pixels.data());
  }
  pixels.push_back(engine.seed);
  return pixels;
}
}  // namespace

// Random sizes, seeds, dash and gap ranges (small, huge, negative), render
// values and flagged lines: the batched layout, the fills and the frame's
// draw (which lays out each line before filling the one above) leave the
// pixels and seed of the reference drawing one flagged line after another.
TEST_F(LineEffectsTest, NoiseLinesFastPathsMatchReference) {
  for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
    CaseRandom random(caseNo);
    const int width = 1 + 2 * random.below(400);
    auto range = [&](int& low, int& high) {
      switch (random.below(4)) {
        case 0: low = random.below(20) - 5, high = low + random.below(70); break;
        case 1: low = random.below(200000) - 100000, high = random.below(200000) - 100000; break;
        case 2: low = high = random.below(9) - 4; break;
        default: low = 1 + random.below(8), high = low + random.below(40000);
      }
    };
    const uint32_t seed = random.next();
    const int render = random.below(3) == 0 ? random.below(36) : 32;
    int gapMin, gapMax, lengthMin, lengthMax;
    range(gapMin, gapMax);
    range(lengthMin, lengthMax);
    constexpr int kRows = 5;
    const std::vector<uint32_t> ground = random.pixels(static_cast<size_t>(width) * kRows);
    std::vector<uint8_t> flags(kRows);
    for (uint8_t& flag : flags) flag = static_cast<uint8_t>(random.below(3) != 0);
    auto run = [&](PixelPath path) {
      setPixelPath(path);
      NoiseLinesEngine engine(width, kRows);
      engine.color = 0x00C0FFEE;
      engine.render = render;
      engine.gapMin = gapMin, engine.gapMax = gapMax, engine.lengthMin = lengthMin, engine.lengthMax = lengthMax;
      engine.seed = seed;
      engine.lineFlags = flags;
      return noiseLinesResult(engine, ground, path);
    };
    const std::vector<uint32_t> reference = run(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2})
      ASSERT_EQ(run(path), reference) << "case " << caseNo;
  }
}

// The engine's own ranges (dashes of 4 to 32 after gaps of 1 to 64) over
// rows of every width up to a screen's, every line flagged, from random
// seeds, and then short and long dashes without gaps: lines that end in
// the first batch of steps, on its last step, or many batches on; dashes
// cut at the row's end or starting past it. Every path leaves the
// reference's pixels and seed.
TEST_F(LineEffectsTest, NoiseLinesOfTheEngineRangesMatchReference) {
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    CaseRandom random(caseNo);
    const int width = caseNo <= 64 ? static_cast<int>(caseNo) : 1 + random.below(700);
    constexpr int kRows = 12;
    const uint32_t seed = random.next() & 0xFFFFu;
    const int ranges = random.below(4);
    const std::vector<uint32_t> ground = random.pixels(static_cast<size_t>(width) * kRows);
    auto run = [&](PixelPath path) {
      setPixelPath(path);
      NoiseLinesEngine engine(width, kRows);
      engine.color = 0x00ABCDEF;
      if (ranges == 1) engine.gapMin = engine.gapMax = 1;                    // dashes nearly touch
      if (ranges == 2) engine.lengthMin = engine.lengthMax = 1;              // one-pixel dashes
      if (ranges == 3) engine.lengthMin = 40, engine.lengthMax = 300;        // runs past the short ones
      engine.seed = seed;
      engine.lineFlags.assign(kRows, 1);
      return noiseLinesResult(engine, ground, path);
    };
    const std::vector<uint32_t> reference = run(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2})
      ASSERT_EQ(run(path), reference) << "case " << caseNo << " path " << static_cast<int>(path);
  }
}

TEST_F(LineEffectsTest, NoiseLinesFlagsFollowThePeriod) {
  Layer32bpp& screen = layer32("screen", 64, 64, {0});
  run("NoiseLines32bpp n { }", 0.0f);
  auto& effect = static_cast<NoiseLines32bpp&>(repository().aquire<Modifier>("n"));
  const std::vector<uint8_t> flags = effect.engine().lineFlags;
  // Seed trunc(0 * 32767) = 0: every draw is 0, below the threshold, so every line has dashes.
  EXPECT_EQ(flags, std::vector<uint8_t>(64, 1));
  for (int y = 0; y < 64; ++y) {
    bool dashed = false;
    for (int x = 0; x < 64; ++x) dashed |= at(screen, x, y) == 0x00FFFFFFu;
    EXPECT_TRUE(dashed) << y;
  }
  effect.execute(0.03f);  // within the period: the same flags
  EXPECT_EQ(effect.engine().lineFlags, flags);
  effect.execute(1.0f);  // seed 32767: about one line in eight
  int flagged = 0;
  for (uint8_t f : effect.engine().lineFlags) flagged += f;
  EXPECT_LT(flagged, 32);
}

TEST_F(LineEffectsTest, NoiseTvoffGreysAreTheSameEveryFrame) {
  // Register 0x12345: greys 150, 203, 229, 114.
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    const std::string s = path == PixelPath::Fast ? "f" : "r";
    Layer32bpp& screen = layer32("screen" + s, 4, 3, {kUntouched});
    run("NoiseTvoff32bpp n" + s + " { screen = screen" + s + " }");
    EXPECT_EQ(screen.pixels[0], 0x00969696u);
    EXPECT_EQ(screen.pixels[1], 0x00CBCBCBu);
    EXPECT_EQ(screen.pixels[2], 0x00E5E5E5u);
    EXPECT_EQ(screen.pixels[3], 0x00727272u);
    const std::vector<uint32_t> first = pixelsOf(screen);
    repository().aquire<Modifier>("n" + s).execute(3.0f);
    EXPECT_EQ(pixelsOf(screen), first);
    // Render 16 blends half way toward the grey: (0 + 150) / 2 per channel.
    Layer32bpp& black = layer32("black" + s, 2, 1, {0});
    run("NoiseTvoff32bpp h" + s + " { screen = black" + s + " render = const 16 }");
    EXPECT_EQ(black.pixels[0], 0x004B4B4Bu);
    // Values that name no operation draw nothing.
    Layer32bpp& kept = layer32("kept" + s, 2, 1, {kUntouched});
    run("NoiseTvoff32bpp k" + s + " { screen = kept" + s + " render = const -9999 }");
    run("NoiseTvoff32bpp l" + s + " { screen = kept" + s + " render = const 9999 }");
    EXPECT_EQ(pixelsOf(kept), std::vector<uint32_t>(2, kUntouched));
  }
}

TEST_F(LineEffectsTest, BrantleBands) {
  // Coverage 1 draws nothing.
  Layer32bpp& none = layer32("none", 4, 16, {kUntouched});
  run("BrantleBands32bpp b { screen = none coverage = const 1 }", 3.0f);
  EXPECT_EQ(pixelsOf(none), std::vector<uint32_t>(64, kUntouched));

  // Seed trunc(3) = 3: draws (0.046, 0.502), (0.615, 0.765), (0.644, 0.609),
  // (0.984, 0.042); min = max = 4 gives 4-row bands, coverage 0.55 fills the
  // second and the third.
  Layer32bpp& screen = layer32("screen", 4, 16, {kUntouched});
  run("BrantleBands32bpp c { min = const 4 max = const 4 coverage = const 0.55 color = const ( 1 , 2 , 3 ) }", 3.5f);
  for (int y = 0; y < 16; ++y)
    EXPECT_EQ(rowOf(screen, y), std::vector<uint32_t>(4, y >= 4 && y < 12 ? 0x00010203u : kUntouched)) << y;

  // Bands of 0 rows or less are one row high: the same draws, then (0.425,
  // 0.758) and (0.193, 0.642), fill rows 1, 2, 4 and 5.
  Layer32bpp& thin = layer32("thin", 3, 6, {0});
  run("BrantleBands32bpp d { screen = thin min = const 0 max = const 0 coverage = const 0.55 }", 3.0f);
  for (int y = 0; y < 6; ++y)
    EXPECT_EQ(rowOf(thin, y), std::vector<uint32_t>(3, y == 1 || y == 2 || y == 4 || y == 5 ? 0x00FFFFFFu : 0u)) << y;
  // Render values take their low byte: -9999 & 255 = 241 names no operation.
  Layer32bpp& kept = layer32("kept", 3, 6, {0});
  run("BrantleBands32bpp e { screen = kept min = const 1 max = const 1 coverage = const 0 render = const -9999 }", 3.0f);
  EXPECT_EQ(pixelsOf(kept), std::vector<uint32_t>(18, 0u));
}

TEST_F(LineEffectsTest, TallScreensAndHostileValuesStayInsideTheirBuffers) {
  // More than 640 rows, sources taller and wider than the screen.
  layer32("screen", 320, 800, {1});
  layer32("tall", 330, 1500, {2});
  layer32("small", 3, 2, {3});
  const char* texts[] = {
      "CanalPlus32bpp a { source = tall intensity = const 9999 }", "CanalPlus32bpp b { source = small }",
      "CanalPlusFilter32bpp c { source = tall amplitude = const 16 frequency = const 16 }",
      "CanalPlusFilter32bpp d { source = small }", "NoiseLines32bpp e { }",
      "NoiseLines32bpp f { render = const -9999 }", "NoiseLines32bpp g { render = const 9999 }",
      "NoiseTvoff32bpp h { render = const 9999 }",
      "BrantleBands32bpp i { min = const 0 max = const 0 coverage = const 0 }",
      "BrantleBands32bpp j { min = const -9999 max = const -9999 render = const -9999 }",
      "BrantleBands32bpp k { min = const -9999 max = const 9999 render = const 9999 coverage = const 0 }"};
  for (const char* text : texts) {
    Modifier& effect = repository().aquire<Modifier>(create(text));
    for (float t : {0.0f, 0.5f, 7.25f, 1e9f, -3.0f}) EXPECT_EQ(errorOf([&] { effect.execute(t); }), "(no error)") << text << " at " << t;
  }
}

TEST_F(LineEffectsTest, EnginesKeepTheirCreationSize) {
  layer32("screen", 6, 4);
  layer32("other", 6, 5);
  layer32("src", 6, 4);
  create("CanalPlus32bpp c { source = src }");
  create("NoiseLines32bpp n { }");
  create("CanalPlusFilter32bpp f { source = src }");
  EXPECT_EQ(errorOf([&] { repository().modify(script("c { screen = other }")); }),
            "line 1 of s4.txt: Modifier::modify: parameter is an initializer :screen");
  for (const char* name : {"n", "f"}) {
    repository().modify(script(std::string(name) + " { screen = other }"));
    EXPECT_EQ(errorOf([&] { repository().aquire<Modifier>(name).execute(0.0f); }),
              "wrong Layer dimensions when aquiring other");
  }
}
