// The fast paths of the filter loops against their plain references, on
// random pictures keyed by case number (odd counts and sizes included), in
// place where a filter may run in place.
#include "effects2d/FilterKernels.h"

#include <gtest/gtest.h>

#include <vector>

#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {
class FilterKernelsTest : public ::testing::Test {
 protected:
  // The chosen path is global state, so a test that ends on Sse2, or leaves early on a failed
  // assertion, would otherwise pass its path on to the next test.
  void TearDown() override { resetPixelPathForTests(); }

  // `body` on a copy of `start` with each path; the Fast and Sse2 results must equal the reference.
  template <class Body>
  static void expectPathsAgree(const std::vector<uint32_t>& start, Body body, int caseNo) {
    setPixelPath(PixelPath::Reference);
    // Every path begins from its own copy of start, because body writes into its argument and may
    // also read it.
    std::vector<uint32_t> expected = start;
    body(expected);
    for (PixelPath path : {PixelPath::Fast, PixelPath::Sse2}) {
      setPixelPath(path);
      std::vector<uint32_t> got = start;
      body(got);
      // A failed ASSERT returns from this helper only, so the calling loop goes on to its next
      // case.
      ASSERT_EQ(got, expected) << "case " << caseNo << " path " << static_cast<int>(path);
    }
  }
};
}  // namespace

TEST_F(FilterKernelsTest, ChannelFiltersMatchTheReferenceInPlaceAndApart) {
  for (int caseNo = 0; caseNo < 64; ++caseNo) {
    CaseRandom random(caseNo);
    // There is no 1 + here, unlike most size draws in these tests, so an empty run of pixels is
    // allowed too.
    const int n = random.below(70);
    // 64 cases over 8 filter values give each filter eight different pictures.
    const auto filter = static_cast<ChannelFilter>(caseNo % 8);
    const std::vector<uint32_t> src = random.pixels(static_cast<size_t>(n));
    const std::vector<uint32_t> dst = random.pixels(static_cast<size_t>(n));
    expectPathsAgree(dst, [&](std::vector<uint32_t>& d) { channelFilter(d.data(), src.data(), n, filter); }, caseNo);
    // Source and destination are the same buffer here, so a path that reads a pixel again after
    // writing it would differ from the reference.
    expectPathsAgree(src, [&](std::vector<uint32_t>& d) { channelFilter(d.data(), d.data(), n, filter); }, caseNo);
  }
}

TEST_F(FilterKernelsTest, BlockExchangeMatchesTheReference) {
  for (int caseNo = 0; caseNo < 48; ++caseNo) {
    CaseRandom random(caseNo);
    const int w = 1 + random.below(19);
    const int h = 1 + random.below(9);
    expectPathsAgree(random.pixels(static_cast<size_t>(w) * h),
                     [&](std::vector<uint32_t>& d) { exchangeBlocks(d.data(), w, h); }, caseNo);
  }
}

TEST_F(FilterKernelsTest, ScrambleMatchesTheReferenceWithAnyDisplacements) {
  for (int caseNo = 0; caseNo < 32; ++caseNo) {
    CaseRandom random(caseNo);
    // Up to 3 rounds of the table, and pictures smaller than the displacements.
    const int n = 1 + random.below(3 * kScrambleEntries);
    ScrambleTable table{};
    // Even cases use tables as the builder makes them. Odd cases fill the table with arbitrary
    // entries from -100000 (remainder 0) to 100000 (remainder 200000), so the paths must also
    // agree on displacements far outside the picture.
    if (caseNo % 2 == 0) {
      buildScrambleTable(table, 1 + random.below(640), random.below(17), random.below(17));
    } else {
      for (int32_t& e : table) e = static_cast<int32_t>(random.next() % 200001) - 100000;
    }
    const std::vector<uint32_t> src = random.pixels(static_cast<size_t>(n));
    expectPathsAgree(random.pixels(static_cast<size_t>(n)),
                     [&](std::vector<uint32_t>& d) { scramblePixels(d.data(), src.data(), n, table); }, caseNo);
    // In place, a displaced read can land on a pixel that was already rewritten, so the result
    // depends on the order of the writes and a fast path has to keep the reference's order.
    expectPathsAgree(src, [&](std::vector<uint32_t>& d) { scramblePixels(d.data(), d.data(), n, table); }, caseNo);
  }
}

TEST_F(FilterKernelsTest, JitteredThresholdMatchesTheReference) {
  for (int caseNo = 0; caseNo < 16; ++caseNo) {
    CaseRandom random(caseNo);
    const int n = random.below(9000);
    const std::vector<uint8_t> pattern = random.bytes(static_cast<size_t>(n));
    expectPathsAgree(random.pixels(static_cast<size_t>(n)),
                     [&](std::vector<uint32_t>& d) { jitteredThreshold(d.data(), pattern.data(), n, 0x00ABCDEF); },
                     caseNo);
  }
}

TEST_F(FilterKernelsTest, TvNoiseMatchesTheReferenceForEveryRender) {
  // The table is filled once and shared by all renders. Its 1001 entries exceed the largest n
  // below, which is 1000.
  std::vector<uint32_t> greys(1001);
  noiseGreys(greys.data(), 1001);
  // The range starts below 0 and ends past the default of 32, so values at both ends are compared
  // as well.
  for (int render = -1; render <= 36; ++render) {
    // Adding 1 keeps the case number from going negative: render -1 uses case 0 and render 36 uses
    // case 37.
    CaseRandom random(render + 1);
    const int n = 1 + random.below(1000);
    expectPathsAgree(random.pixels(static_cast<size_t>(n)),
                     [&](std::vector<uint32_t>& d) { tvNoise(d.data(), greys.data(), n, render); }, render);
  }
}
