#include "engine3d/raster/DepthRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "engine3d/raster/FpuPrecision.h"
#include "engine3d/raster/Quality.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {
constexpr float kUnit = 1.0f / 16777216.0f;  // one step of the depth part
constexpr uint32_t kTag = 0x05000000;
}  // namespace

TEST(DepthRuns, WordsAreTheScaledDepthUnderTheTag) {
  const DepthSteps s = depthSteps(0.5f, 3 * kUnit);
  EXPECT_EQ(depthWordAt(s, 0, kTag), 0x05800000u);
  EXPECT_EQ(depthWordAt(s, 2, kTag), 0x05800006u);
  // A point on the near plane (w = 1 gives 2^24) keeps the tag.
  EXPECT_EQ(depthWordAt(depthSteps(1.0f, 0.0f), 0, kTag), 0x05FFFFFFu);
  EXPECT_EQ(depthWordAt(depthSteps(0.0f, -kUnit), 3, kTag), kTag);
}

// The depth part rounds w * 2^24 to the nearest integer, halves to even,
// on either side of 2^62 (where the processor's own rounding stops being
// used), and saturates where no 64-bit integer holds it.
TEST(DepthRuns, DepthPartsRoundHalvesToEvenAndSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float w;
    int64_t part;
  } cases[] = {
      {0.5f, 0x800000},
      {2.5f * kUnit, 2},
      {3.5f * kUnit, 4},
      {-2.5f * kUnit, -2},
      {0x1p37f, int64_t{1} << 61},
      {0x1p38f, int64_t{1} << 62},
      {-0x1p38f, -(int64_t{1} << 62)},
      {0x1p40f, LLONG_MAX},
      {-0x1p40f, LLONG_MIN},
      {inf, LLONG_MAX},
      {-inf, LLONG_MIN},
      {nan, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(depthPart(c.w), c.part) << c.w;
    const DepthSteps steps = depthSteps(0.25f, c.w);
    EXPECT_EQ(steps.first, 0x400000);
    EXPECT_EQ(steps.step, c.part) << c.w;
  }
}

// A single pixel takes its own word whatever the step, on every path.
TEST(DepthRuns, ASinglePixelIgnoresItsStep) {
  for (float gw : {0.0f, 0.5f, -0.5f, 1.0e6f, -1.0e6f, std::numeric_limits<float>::infinity()})
    for (PixelPath path : {PixelPath::Reference, PixelPath::Sse2, PixelPath::Avx2, PixelPath::Fast}) {
      setPixelPath(path);
      uint32_t depth[2] = {0, 0x7FFFFFFF};
      const LeadingRun run = leadingRunWrite(depthSteps(0.25f, gw), depth, 1, kTag);
      EXPECT_EQ(run.hidden, 0) << gw;
      EXPECT_EQ(run.visible, 1) << gw;
      EXPECT_EQ(depth[0], kTag | 0x400000u) << gw;
      EXPECT_EQ(depth[1], 0x7FFFFFFFu);
      EXPECT_EQ(leadingRun(depthSteps(0.25f, gw), depth + 1, 1, kTag).hidden, 1) << gw;
    }
  resetPixelPathForTests();
}

TEST(DepthRuns, AClearedBufferLetsEverythingThrough) {
  std::vector<uint32_t> depth(7, 0);
  EXPECT_EQ(skipHiddenRun(0.25f, 0.0f, depth.data(), 7, kTag), 0);
  EXPECT_EQ(visibleRun(0.25f, 0.0f, depth.data(), 7, kTag), 7);
  EXPECT_EQ(depth, std::vector<uint32_t>(7, 0));
  EXPECT_EQ(visibleRunWrite(0.25f, kUnit, depth.data(), 7, kTag), 7);
  EXPECT_EQ(depth[0], 0x05400000u);
  EXPECT_EQ(depth[6], 0x05400006u);
  // Equal words pass: the same span again is still visible.
  EXPECT_EQ(skipHiddenRun(0.25f, kUnit, depth.data(), 7, kTag), 0);
  EXPECT_EQ(visibleRunWrite(0.25f, kUnit, depth.data(), 7, kTag), 7);
}

TEST(DepthRuns, RunsStopAtTheFirstPixelOfTheOtherKind) {
  // Stored: far, far, near, near, far.
  const uint32_t nearWord = kTag | 0x800000, farWord = kTag | 0x100000;
  std::vector<uint32_t> depth = {farWord, farWord, nearWord, nearWord, farWord};
  EXPECT_EQ(skipHiddenRun(0.25f, 0.0f, depth.data(), 5, kTag), 0);
  EXPECT_EQ(visibleRun(0.25f, 0.0f, depth.data(), 5, kTag), 2);
  EXPECT_EQ(skipHiddenRun(0.25f, 0.0f, depth.data() + 2, 3, kTag), 2);
  EXPECT_EQ(visibleRunWrite(0.25f, 0.0f, depth.data(), 5, kTag), 2);
  EXPECT_EQ(depth[0], kTag | 0x400000);
  EXPECT_EQ(depth[2], nearWord);
  // Words of an older frame hide nothing of a newer one.
  std::vector<uint32_t> older(3, 0x04FFFFFF);
  EXPECT_EQ(skipHiddenRun(0.0f, 0.0f, older.data(), 3, kTag), 0);
  EXPECT_EQ(skipHiddenRun(0.0f, 0.0f, older.data(), 3, 0x03000000), 3);
}

TEST(DepthRuns, SpansReachingPastTheNearPlaneAreClamped) {
  // From w 0.999999 up by a 32th of the range per pixel: pixels 1.. clamp.
  std::vector<uint32_t> depth(4, 0);
  EXPECT_EQ(visibleRunWrite(1.0f - 16 * kUnit, 0.03125f, depth.data(), 4, kTag), 4);
  EXPECT_EQ(depth, (std::vector<uint32_t>{0x05FFFFF0, 0x05FFFFFF, 0x05FFFFFF, 0x05FFFFFF}));
}

TEST(FpuPrecision, TheControlWordComesBack) {
  const uint16_t before = fpuControlWord();
  setSinglePrecision();
#if defined(__i386__) || defined(__x86_64__)
  EXPECT_EQ(fpuControlWord(), before & ~0x0300);
#endif
  restorePrecision();
  EXPECT_EQ(fpuControlWord(), before);
  {
    const LowQualityPrecision off;
    EXPECT_EQ(fpuControlWord(), before);
  }
  setLowQuality();
  {
    const LowQualityPrecision on;
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_EQ(fpuControlWord(), before & ~0x0300);
#endif
  }
  EXPECT_EQ(fpuControlWord(), before);
  resetLowQualityForTests();
}

// The three helpers on every path against the reference, over buffers whose
// stored words lie near the polygon's (either side, now and then with the
// top bit set) so that runs stop anywhere; keyed by case number.
namespace {
// A span and a buffer whose stored words lie near the polygon's (either side,
// now and then with the top bit set) so that runs stop anywhere; keyed by
// case number.
struct RandomDepthCase {
  int count;
  float w, gw;
  uint32_t tag;
  std::vector<uint32_t> start;
  explicit RandomDepthCase(uint32_t caseNo) {
    CaseRandom random(caseNo);
    count = 1 + random.below(100);
    w = static_cast<float>(random.below(1 << 24)) * kUnit;
    gw = static_cast<float>(static_cast<int>(random.below(2001)) - 1000) * kUnit *
         (random.below(4) == 0 ? 4000.0f : 1.0f);
    tag = static_cast<uint32_t>(random.below(128)) << 24;
    const DepthSteps steps = depthSteps(w, gw);
    start.resize(static_cast<size_t>(count) + 4);
    // Mostly passing words with a nearer one now and then, or the reverse.
    const int stopEvery = 1 + random.below(40);
    const bool mostlyHidden = random.below(2) == 0;
    for (int k = 0; k < static_cast<int>(start.size()); ++k) {
      const uint32_t word = depthWordAt(steps, k, tag);
      const uint32_t nearer = random.below(8) == 0 ? word | 0x80000000u : word + 1 + random.below(3);
      const uint32_t passing = word - random.below(2);
      const bool stop = random.below(stopEvery) == 0;
      start[k] = stop != mostlyHidden ? nearer : passing;
    }
  }
};
}  // namespace

TEST(DepthRuns, FastPathsMatchTheReference) {
  for (uint32_t caseNo = 1; caseNo <= 2000; ++caseNo) {
    const RandomDepthCase c(caseNo);
    const int count = c.count;
    const float w = c.w, gw = c.gw;
    const uint32_t tag = c.tag;
    const std::vector<uint32_t>& start = c.start;
    auto runAll = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> out = start;
      out.push_back(static_cast<uint32_t>(skipHiddenRun(w, gw, start.data(), count, tag)));
      out.push_back(static_cast<uint32_t>(visibleRun(w, gw, start.data(), count, tag)));
      out.push_back(static_cast<uint32_t>(visibleRunWrite(w, gw, out.data(), count, tag)));
      return out;
    };
    const std::vector<uint32_t> reference = runAll(PixelPath::Reference);
    ASSERT_EQ(runAll(PixelPath::Sse2), reference) << "case " << caseNo;
    ASSERT_EQ(runAll(PixelPath::Avx2), reference) << "case " << caseNo;
    ASSERT_EQ(runAll(PixelPath::Fast), reference) << "case " << caseNo;
  }
  resetPixelPathForTests();
}

// The leading run on every path (AVX-512, AVX2, SSE2, reference) against
// the helpers it stands for, run on the reference path: the hidden run, else
// the visible one with the same steps (stored by the writing twin, and by
// the colour twin with its colour over the visible pixels), over every count
// up to the case's.
TEST(DepthRuns, LeadingRunIsTheHiddenRunOrElseTheVisibleOne) {
  for (uint32_t caseNo = 1; caseNo <= 2000; ++caseNo) {
    const RandomDepthCase c(caseNo);
    const DepthSteps steps = depthSteps(c.w, c.gw);
    for (int count = 1; count <= c.count; count += 1 + count / 8) {
      setPixelPath(PixelPath::Reference);
      std::vector<uint32_t> expectedDepth = c.start;
      const int hidden = skipHiddenRun(steps, c.start.data(), count, c.tag);
      const int visible = hidden > 0 ? 0 : visibleRun(steps, c.start.data(), count, c.tag);
      if (hidden == 0) visibleRunWrite(steps, expectedDepth.data(), count, c.tag);
      std::vector<uint32_t> expectedPixels(c.start.size(), 0x00ABCDEFu);
      std::fill_n(expectedPixels.begin(), visible, 0x00123456u);
      for (PixelPath path : {PixelPath::Reference, PixelPath::Sse2, PixelPath::Avx2, PixelPath::Fast}) {
        setPixelPath(path);
        const LeadingRun read = leadingRun(steps, c.start.data(), count, c.tag);
        std::vector<uint32_t> depth = c.start;
        const LeadingRun written = leadingRunWrite(steps, depth.data(), count, c.tag);
        const std::string where = "case " + std::to_string(caseNo) + " count " + std::to_string(count) + " path " +
                                  std::to_string(static_cast<int>(path));
        ASSERT_EQ(read.hidden, hidden) << where;
        ASSERT_EQ(read.visible, visible) << where;
        ASSERT_EQ(written.hidden, hidden) << where;
        ASSERT_EQ(written.visible, visible) << where;
        ASSERT_EQ(depth, expectedDepth) << where;
        std::vector<uint32_t> colourDepth = c.start, pixels(c.start.size(), 0x00ABCDEFu);
        const LeadingRun coloured =
            leadingRunWriteColour(steps, colourDepth.data(), pixels.data(), 0x00123456u, count, c.tag);
        ASSERT_EQ(coloured.hidden, hidden) << where;
        ASSERT_EQ(coloured.visible, visible) << where;
        ASSERT_EQ(colourDepth, expectedDepth) << where;
        ASSERT_EQ(pixels, expectedPixels) << where;
      }
    }
  }
  resetPixelPathForTests();
}
