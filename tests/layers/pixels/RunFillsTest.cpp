#include "layers/pixels/RunFills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "layers/pixels/PixelPath.h"
#include "layers/PixelTestSupport.h"

namespace {
class RunFills : public ::testing::Test {
 protected:
  void TearDown() override { resetPixelPathForTests(); }
};

constexpr uint32_t kGround = 0x11223344u;
constexpr uint32_t kInk = 0x00ABCDEFu;
}  // namespace

TEST_F(RunFills, FillsEachRunAndNothingElse) {
  // Runs of 1, 3, 4, 9 and 33 pixels (short, block-sized and past the
  // branch-free lengths), touching and overlapping, and an empty one.
  const PixelRun runs[] = {{0, 1}, {2, 3}, {5, 4}, {12, 9}, {20, 0}, {22, 33}, {60, 2}, {61, 2}};
  const std::vector<int> inked = {0, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2, PixelPath::Reference}) {
    setPixelPath(path);
    std::vector<uint32_t> row(70, kGround);
    fillRuns(row.data(), runs, 8, kInk);
    for (int x = 0; x < 70; ++x) {
      bool ink = (x >= 22 && x < 55) || (x >= 60 && x < 63);
      for (int i : inked) ink |= x == i;
      EXPECT_EQ(row[static_cast<size_t>(x)], ink ? kInk : kGround) << "pixel " << x;
    }
  }
}

// Random rows (odd widths) and runs of every length up to past the
// branch-free ones: both fast paths leave the reference's pixels.
TEST_F(RunFills, FastPathsMatchReference) {
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    CaseRandom random(caseNo);
    const int width = 1 + 2 * random.below(150);
    std::vector<PixelRun> runs(static_cast<size_t>(random.below(40)));
    for (PixelRun& run : runs) {
      run.x = random.below(width);
      run.length = random.below(width - run.x + 1);
      if (random.below(2) == 0) run.length = std::min(run.length, random.below(40));
    }
    const std::vector<uint32_t> ground = random.pixels(static_cast<size_t>(width));
    const uint32_t value = random.pixel();
    setPixelPath(PixelPath::Reference);
    std::vector<uint32_t> reference = ground;
    fillRuns(reference.data(), runs.data(), static_cast<int>(runs.size()), value);
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
      setPixelPath(path);
      std::vector<uint32_t> fast = ground;
      fillRuns(fast.data(), runs.data(), static_cast<int>(runs.size()), value);
      ASSERT_EQ(fast, reference) << "case " << caseNo;
    }
  }
}

// The AVX-512 path, which the fast path takes where the processor has it
// (elsewhere this test is skipped): rows from every start up to sixteen
// pixels into a buffer (every place against a 64-byte block), runs of 0 to
// 40 pixels (every store width, and past the short runs) at the row's ends
// and anywhere between; every pixel of the buffer, inside the row and around
// it, is the reference's.
TEST_F(RunFills, Avx512PathMatchesReference) {
  if (!processorHasAvx512()) GTEST_SKIP() << missingAvx512Text();
  setPixelPath(PixelPath::Fast);
  ASSERT_TRUE(avx512PixelPath());
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    CaseRandom random(caseNo);
    const int start = random.below(16), width = 1 + random.below(120);
    std::vector<PixelRun> runs(static_cast<size_t>(1 + random.below(20)));
    for (PixelRun& run : runs) {
      const int length = std::min(width, random.below(41));
      const int place = random.below(3);  // 0: at the start, 1: at the end, 2: anywhere
      run.x = place == 0 ? 0 : place == 1 ? width - length : random.below(width - length + 1);
      run.length = length;
    }
    const std::vector<uint32_t> ground = random.pixels(static_cast<size_t>(width + 48));
    const uint32_t value = random.pixel();
    auto fillOn = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> buffer = ground;
      fillRuns(buffer.data() + start, runs.data(), static_cast<int>(runs.size()), value);
      return buffer;
    };
    const std::vector<uint32_t> reference = fillOn(PixelPath::Reference);
    ASSERT_EQ(fillOn(PixelPath::Fast), reference) << "case " << caseNo;
  }
}
