// The four-neighbour, edge and pattern loops: fixed cases, and their fast
// paths held equal to the per-pixel references on random pictures of odd sizes.
#include "layers/pixels/FilterLoops.h"

#include <gtest/gtest.h>

#include <vector>

#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {
class FilterLoops : public ::testing::Test {
 protected:
  void TearDown() override { resetPixelPathForTests(); }
};

constexpr PixelPath kFastPaths[] = {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2};

// Pictures whose neighbours often match: a few colours near each other.
std::vector<uint32_t> blotchy(CaseRandom& random, size_t n) {
  std::vector<uint32_t> pixels(n);
  const uint32_t base = random.pixel();
  for (uint32_t& p : pixels) p = random.below(3) == 0 ? random.pixel() : base + static_cast<uint32_t>(random.below(40)) * 0x010101u;
  return pixels;
}

// A whole-picture loop (target, source, width, rows) on random pictures of
// odd sizes, apart and in place, on every fast path against the reference.
template <class Loop, class Picture>
void expectFastPathsMatch(Loop loop, Picture picture) {
  for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
    CaseRandom random(caseNo);
    const int w = 1 + random.below(23), h = 1 + random.below(9);
    const std::vector<uint32_t> source = picture(random, static_cast<size_t>(w) * h);
    const std::vector<uint32_t> start = random.pixels(source.size());
    for (bool inPlace : {false, true}) {
      auto run = [&](PixelPath path) {
        setPixelPath(path);
        std::vector<uint32_t> target = inPlace ? source : start;
        loop(target.data(), inPlace ? target.data() : source.data(), w, h);
        return target;
      };
      const std::vector<uint32_t> reference = run(PixelPath::Reference);
      for (PixelPath path : kFastPaths) ASSERT_EQ(run(path), reference) << "case " << caseNo << " in place " << inPlace;
    }
  }
}
}  // namespace

TEST_F(FilterLoops, FourWhiteNeighboursGive252InEachChannel) {
  EXPECT_EQ(fourNeighbourAverage(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 0x00FCFCFCu);
  // Each channel on its own, alpha dropped: blue (4 + 8 + 0 + 3 & 252) / 4 = 3, red 252 * 4 / 4.
  EXPECT_EQ(fourNeighbourAverage(0x01FC0004u, 0x02FC0008u, 0x03FC0000u, 0x04FC0003u), 0x00FC0003u);
}

TEST_F(FilterLoops, SmoothLayerOnThreeByThreeWritesOnlyTheCentre) {
  for (PixelPath path : {PixelPath::Reference, PixelPath::Fast}) {
    setPixelPath(path);
    std::vector<uint32_t> source = {9, 0x00FFFFFFu, 9, 0x00FFFFFFu, 9, 0x00FFFFFFu, 9, 0x00FFFFFFu, 9};
    std::vector<uint32_t> target(9, 7);
    smoothLayer4(target.data(), source.data(), 3, 3);
    EXPECT_EQ(target, (std::vector<uint32_t>{7, 7, 7, 7, 0x00FCFCFCu, 7, 7, 7, 7}));
  }
}

TEST_F(FilterLoops, SmoothLayerFastPathMatchesReference) {
  expectFastPathsMatch(smoothLayer4, [](CaseRandom& random, size_t n) { return random.pixels(n); });
}

TEST_F(FilterLoops, SmoothBytesAverageTheFourNeighboursWhole) {
  // 4 x 3: two interior bytes; no low bits are dropped before the sum (255 * 3 + 254 = 1019, / 4 = 254).
  const std::vector<uint8_t> source = {9, 255, 9, 1, 255, 9, 254, 2, 9, 254, 9, 3};
  std::vector<uint8_t> target(12, 7);
  smooth8(target.data(), source.data(), 4, 3);
  EXPECT_EQ(target, (std::vector<uint8_t>{7, 7, 7, 7, 7, 254, (9 + 9 + 2 + 9) / 4, 7, 7, 7, 7, 7}));
  // In one buffer the left neighbour has already been replaced: (9 + 254 + 2 + 9) / 4.
  std::vector<uint8_t> inPlace = source;
  smooth8(inPlace.data(), inPlace.data(), 4, 3);
  EXPECT_EQ(inPlace[5], 254);
  EXPECT_EQ(inPlace[6], (9 + 254 + 2 + 9) / 4);
  std::vector<uint8_t> narrow(6, 7);
  smooth8(narrow.data(), source.data(), 2, 3);
  EXPECT_EQ(narrow, std::vector<uint8_t>(6, 7));
  uint8_t one = 0;
  smoothPixel8(&one, source.data() + 5, 4);  // the same byte through the pitch
  EXPECT_EQ(one, 254);
}

TEST_F(FilterLoops, EdgeTestFollowsTheFourPairs) {
  const uint32_t a = 0x00101010u, near = 0x00292929u, far = 0x002B1010u;  // near: 25 apart; far: 27 apart in red
  EXPECT_FALSE(pixelsDiffer(a, near));
  EXPECT_TRUE(pixelsDiffer(a, far));
  EXPECT_FALSE(pixelsDiffer(a, 0xFF101010u));  // alpha takes no part
  struct Case {
    uint32_t left, right, up, down;
    bool edge;
  };
  const Case cases[] = {
      {a, a, a, a, false},        // flat
      {a, far, a, a, true},       // L matches U, differs from R
      {far, a, a, a, true},       // R matches U and D, differs from L
      {a, a, far, far, false},    // a line across: L and R match each other, neither U nor D
      {a, a, a, far, true},       // L matches U, differs from D
      {far, far, a, a, false},    // line above and below differ from both sides alike
  };
  for (const Case& c : cases) EXPECT_EQ(isEdgePixel(c.left, c.right, c.up, c.down), c.edge) << std::hex << c.left << " " << c.right << " " << c.up << " " << c.down;
}

TEST_F(FilterLoops, AntialiasFastPathMatchesReference) { expectFastPathsMatch(antialiasRows, blotchy); }

TEST_F(FilterLoops, PatternLoopsFastPathsMatchReference) {
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    CaseRandom random(caseNo);
    const int w = 1 + random.below(21), rows = 1 + random.below(5);
    const int targetPitch = w + random.below(3), sourcePitch = w + random.below(4);
    const std::vector<uint32_t> target = random.pixels(static_cast<size_t>(targetPitch) * rows);
    const std::vector<uint32_t> source = random.pixels(static_cast<size_t>(sourcePitch) * rows);
    std::vector<uint8_t> pattern(static_cast<size_t>(w) * rows);
    for (uint8_t& p : pattern) p = static_cast<uint8_t>(random.next());
    std::vector<Color32> glow(256);
    for (Color32& c : glow) c.set(random.pixel());
    const int threshold = random.below(256), radius = random.below(140) - 10;
    for (int kind = 0; kind < 3; ++kind) {
      auto run = [&](PixelPath path) {
        setPixelPath(path);
        std::vector<uint32_t> out = target;
        const PatternWalk walk{out.data(), source.data(), pattern.data(), targetPitch, sourcePitch, w, rows};
        if (kind == 0) patternTransitionBool(walk, threshold);
        if (kind == 1) patternTransitionAdd(walk, threshold, std::min(radius, 127), glow.data());
        if (kind == 2) patternTransitionAlpha(walk, threshold);
        return out;
      };
      const std::vector<uint32_t> reference = run(PixelPath::Reference);
      for (PixelPath path : kFastPaths) ASSERT_EQ(run(path), reference) << "kind " << kind << " case " << caseNo;
    }
  }
}

// The alpha transition over wide rows (odd widths, past the pieces the fast
// path works in), on smooth orders (long stretches of one level), noise and
// out-of-range thresholds: both fast paths leave the reference's pixels.
TEST_F(FilterLoops, PatternAlphaOverWideRowsMatchesReference) {
  for (uint32_t caseNo = 1; caseNo <= 120; ++caseNo) {
    CaseRandom random(caseNo);
    const int w = caseNo % 15 == 0 ? 4097 + 2 * random.below(300) : 1 + 2 * random.below(700);
    const int rows = 1 + random.below(3);
    const std::vector<uint32_t> target = random.pixels(static_cast<size_t>(w) * rows);
    const std::vector<uint32_t> source = random.pixels(static_cast<size_t>(w) * rows);
    std::vector<uint8_t> pattern(static_cast<size_t>(w) * rows);
    const int slope = random.below(4);  // 0: noise; else a ramp of one level per `slope` pixels
    for (size_t i = 0; i < pattern.size(); ++i)
      pattern[i] = static_cast<uint8_t>(slope == 0 ? random.next() : (i / static_cast<size_t>(slope)) & 0xFF);
    const int threshold = caseNo % 10 == 0 ? random.below(600) - 200 : random.below(256);
    auto run = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> out = target;
      patternTransitionAlpha({out.data(), source.data(), pattern.data(), w, w, w, rows}, threshold);
      return out;
    };
    const std::vector<uint32_t> reference = run(PixelPath::Reference);
    for (PixelPath path : kFastPaths) ASSERT_EQ(run(path), reference) << "case " << caseNo;
  }
}
