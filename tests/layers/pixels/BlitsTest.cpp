#include "layers/pixels/Blits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "layers/pixels/PixelPath.h"
#include "layers/PixelTestSupport.h"

namespace {
class Blits : public ::testing::Test {
 protected:
  void TearDown() override { resetPixelPathForTests(); }
};

// A source whose pixel (x, y) is y * 256 + x + 1 (never 0).
std::vector<uint32_t> numberedSource(int width, int height) {
  std::vector<uint32_t> src(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) src[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(y * 256 + x + 1);
  return src;
}

ScaledBlit geometry(int w, int h, int srcWidth, int srcHeight) {
  ScaledBlit blit;
  blit.w = w;
  blit.h = h;
  blit.srcWidth = srcWidth;
  blit.srcHeight = srcHeight;
  blit.srcPitch = srcWidth;
  blit.dstPitch = w;
  return blit;
}

struct ScaledJob {
  std::vector<uint32_t> src, dst;
  std::vector<uint8_t> map;
  ScaledBlit blit;
  int render = 32;
};

// Random starts and steps (negative ones included), kept inside the source
// most of the time.
ScaledJob makeScaledJob(uint32_t caseNo) {
  CaseRandom random(caseNo);
  ScaledJob job;
  int srcWidth = 1 + random.below(40), srcHeight = 1 + random.below(20);
  job.blit = geometry(1 + random.below(37), 1 + random.below(9), srcWidth, srcHeight);
  job.blit.srcPitch = srcWidth + random.below(3);
  job.blit.dstPitch = job.blit.w + random.below(3);
  job.src = random.pixels(static_cast<size_t>(job.blit.srcPitch) * srcHeight);
  job.map = random.bytes(job.src.size());
  // A third of the jobs have their alphas (map and source) in runs, as sprites
  // have them: transparent, opaque or one shade for up to 16 pixels each; the
  // others change at every pixel.
  if (random.below(3) == 0) {
    for (size_t i = 0; i < job.src.size();) {
      const uint8_t alphas[] = {0, 255, static_cast<uint8_t>(random.next())};
      const uint8_t alpha = alphas[random.below(3)];
      for (size_t end = std::min(job.src.size(), i + 1 + static_cast<size_t>(random.below(16))); i < end; ++i) {
        job.map[i] = alpha;
        job.src[i] = (job.src[i] & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24;
      }
    }
  }
  job.dst = random.pixels(static_cast<size_t>(job.blit.dstPitch) * job.blit.h + random.below(4));
  auto along = [&](int out, int size, int32_t& start, int32_t& step) {
    int64_t span = static_cast<int64_t>(size) * 65536 - 1;
    step = out > 1 ? static_cast<int32_t>(static_cast<int64_t>(random.next()) % (span / (out - 1) + 1)) : 0;
    if (random.below(3) == 0) step = -step;
    int64_t reach = static_cast<int64_t>(step) * (out - 1);
    int64_t low = reach < 0 ? -reach : 0, high = span - (reach > 0 ? reach : 0);
    start = static_cast<int32_t>(low + static_cast<int64_t>(random.next()) % (high - low + 1));
  };
  along(job.blit.w, srcWidth, job.blit.xStart, job.blit.xStep);
  along(job.blit.h, srcHeight, job.blit.yStart, job.blit.yStep);
  if (random.below(10) == 0) job.blit.xStart = -1;  // one sample off the source: nothing drawn
  job.render = random.below(36);
  return job;
}
}  // namespace

TEST_F(Blits, ScaledFastPathsMatchReference) {
  for (uint32_t caseNo = 1; caseNo <= 1500; ++caseNo) {
    const ScaledJob original = makeScaledJob(caseNo);
    for (int kind = 0; kind < 4; ++kind) {
      auto run = [kind](PixelPath path, ScaledJob job) {
        setPixelPath(path);
        switch (kind) {
          case 0: scaledBlitOp(job.dst.data(), job.src.data(), job.blit, job.render); break;
          case 1: scaledBlitKeyOp(job.dst.data(), job.src.data(), job.blit, job.render); break;
          case 2: scaledBlitAlphamap(job.dst.data(), job.src.data(), job.map.data(), job.blit); break;
          default: scaledBlitAlpha(job.dst.data(), job.src.data(), job.blit); break;
        }
        return job.dst;
      };
      const std::vector<uint32_t> reference = run(PixelPath::Reference, original);
      for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2})
        ASSERT_EQ(run(path, original), reference) << "kind " << kind << " case " << caseNo << " path "
                                                  << static_cast<int>(path);
    }
  }
}

// Scaled copies (render 32) as sprites are enlarged: steps of at most one
// pixel either way (exactly a half or a whole one now and then), rows taken
// twice or more, widths that end inside a block of eight, sources narrower
// than eight columns, rows closer than the block's width (which the copy
// path leaves to the run loop), and now and then a block wider than the
// pieces the columns are worked out in. Every path gives the reference.
TEST_F(Blits, ScaledCopiesMatchReference) {
  for (uint32_t caseNo = 1; caseNo <= 1500; ++caseNo) {
    CaseRandom random(caseNo);
    const bool wide = caseNo % 100 == 0;
    const int srcWidth = 1 + random.below(wide ? 1200 : 60), srcHeight = 1 + random.below(20);
    ScaledBlit blit = geometry(1 + random.below(wide ? 2100 : 130), 1 + random.below(12), srcWidth, srcHeight);
    blit.srcPitch = srcWidth + random.below(3);
    blit.dstPitch = blit.w + random.below(4) - (random.below(8) == 0 ? 1 : 0);
    auto along = [&](int out, int size, int32_t& start, int32_t& step) {
      const int32_t steps[] = {0x8000, 0x10000, 0x4000, static_cast<int32_t>(random.next() % 0x10001)};
      step = steps[random.below(4)];
      if (random.below(4) == 0) step = -step;
      const int64_t span = static_cast<int64_t>(size) * 65536 - 1;
      const int64_t reach = static_cast<int64_t>(step) * (out - 1);
      // Steps that would leave the source shrink until they fit.
      if (reach > span || -reach > span) step = static_cast<int32_t>(step / (std::abs(reach) / span + 1));
      const int64_t fits = static_cast<int64_t>(step) * (out - 1);
      const int64_t low = fits < 0 ? -fits : 0, high = span - (fits > 0 ? fits : 0);
      start = static_cast<int32_t>(low + static_cast<int64_t>(random.next()) % (high - low + 1));
      if (random.below(3) == 0) start &= ~0xFFFF;
      if (start < low) start = static_cast<int32_t>(low);
    };
    along(blit.w, srcWidth, blit.xStart, blit.xStep);
    along(blit.h, srcHeight, blit.yStart, blit.yStep);
    const std::vector<uint32_t> src = random.pixels(static_cast<size_t>(blit.srcPitch) * srcHeight);
    const std::vector<uint32_t> before =
        random.pixels(static_cast<size_t>(std::max(blit.dstPitch, 1)) * blit.h + blit.w + random.below(4));
    auto run = [&](PixelPath path) {
      std::vector<uint32_t> dst = before;
      setPixelPath(path);
      scaledBlitOp(dst.data(), src.data(), blit, 32);
      return dst;
    };
    const std::vector<uint32_t> reference = run(PixelPath::Reference);
    ASSERT_NE(reference, before) << "case " << caseNo;  // every case draws
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2})
      ASSERT_EQ(run(path), reference) << "case " << caseNo << " path " << static_cast<int>(path);
  }
}

TEST_F(Blits, HalfStepDoublesColumns) {
  const std::vector<uint32_t> src = numberedSource(8, 1);
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    std::vector<uint32_t> dst(8, 0);
    ScaledBlit blit = geometry(8, 1, 8, 1);
    blit.xStep = 0x8000;
    scaledBlitOp(dst.data(), src.data(), blit, 32);
    EXPECT_EQ(dst, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 4, 4}));
    blit.xStart = 0x18000;
    scaledBlitOp(dst.data(), src.data(), blit, 32);
    EXPECT_EQ(dst, (std::vector<uint32_t>{2, 3, 3, 4, 4, 5, 5, 6}));
  }
}

TEST_F(Blits, RowsStepInFixedPoint) {
  const std::vector<uint32_t> src = numberedSource(4, 8);
  std::vector<uint32_t> dst(3, 0);
  ScaledBlit blit = geometry(1, 3, 4, 8);
  blit.yStart = 0x10000;
  blit.yStep = 0x28000;  // 2.5 rows
  blit.dstPitch = 1;
  scaledBlitOp(dst.data(), src.data(), blit, 32);
  EXPECT_EQ(dst, (std::vector<uint32_t>{256 + 1, 3 * 256 + 1, 6 * 256 + 1}));
}

TEST_F(Blits, SamplesOutsideTheSourceDrawNothing) {
  const std::vector<uint32_t> src = numberedSource(4, 4);
  struct Case {
    int32_t xStart, xStep, yStart, yStep;
  };
  const Case cases[] = {
      {-1, 0x10000, 0, 0x10000},           // first column at -1
      {0, 0x10000, 0x10000, 0x10000},      // last row just past the bottom
      {3 << 16, -0x10001, 0, 0x10000},     // walking left past column 0
      {0x7FFFFFFF, 0x7FFFFFFF, 0, 0},      // far off, with an overflowing sum
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> dst(16, 0xEEEEEEEE);
    ScaledBlit blit = geometry(4, 4, 4, 4);
    blit.xStart = c.xStart;
    blit.xStep = c.xStep;
    blit.yStart = c.yStart;
    blit.yStep = c.yStep;
    EXPECT_FALSE(scaledBlitInsideSource(blit));
    scaledBlitOp(dst.data(), src.data(), blit, 32);
    EXPECT_EQ(dst, std::vector<uint32_t>(16, 0xEEEEEEEE));
  }
}

TEST_F(Blits, KeyedBlocksSkipZeroWords) {
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    // A 5 x 2 source with pitch 6, into a destination with pitch 7.
    const uint32_t src[] = {1, 0, 3, 0, 5, 99, 0, 7, 0, 9, 0, 99};
    std::vector<uint32_t> dst(14, 0xAA);
    blitKeyOp(dst.data(), src, 5, 2, 6, 7, 32);
    EXPECT_EQ(dst, (std::vector<uint32_t>{1, 0xAA, 3, 0xAA, 5, 0xAA, 0xAA, 0xAA, 7, 0xAA, 9, 0xAA, 0xAA, 0xAA}));
    std::vector<uint32_t> untouched(14, 0xAA);
    blitKeyOp(untouched.data(), src, 5, 2, 6, 7, 36);
    EXPECT_EQ(untouched, std::vector<uint32_t>(14, 0xAA));
  }
}

TEST_F(Blits, PlainBlocksBlendZeroWordsToo) {
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    // A 3 x 2 source with pitch 4 into a destination with pitch 5, level 16.
    const uint32_t src[] = {0, 0x00FEFEFE, 0, 99, 0x00FEFEFE, 0, 0x00020202, 99};
    std::vector<uint32_t> dst(10, 0x00FEFEFE);
    blitOp(dst.data(), src, 3, 2, 4, 5, 16);
    EXPECT_EQ(dst, (std::vector<uint32_t>{0x7F7F7F, 0xFEFEFE, 0x7F7F7F, 0xFEFEFE, 0xFEFEFE, 0xFEFEFE, 0x7F7F7F,
                                          0x808080, 0xFEFEFE, 0xFEFEFE}));
    std::vector<uint32_t> untouched(10, 0xAA);
    blitOp(untouched.data(), src, 3, 2, 4, 5, 36);
    blitOp(untouched.data(), src, 0, 2, 4, 5, 32);
    EXPECT_EQ(untouched, std::vector<uint32_t>(10, 0xAA));
  }
}

TEST_F(Blits, LevelBlitsTakeARenderValuePerPixel) {
  // 3 x 2 blocks; source and map rows 4 apart, destination rows 3 apart.
  const uint32_t src[] = {0x00FEFEFE, 0x00FEFEFE, 0x00F00000, 0, 0x00FEFEFE, 0x00FEFEFE, 0x00FEFEFE, 0};
  const uint8_t map[] = {0, 32, 33, 99, 16, 36, 255, 99};
  std::vector<uint32_t> dst(6, 0x01202020);
  blitLevelmap(dst.data(), src, map, 3, 2, 4, 3);
  // keep, copy, saturating add (F0 + 20 in red: FE, its carry the alpha's 1 as D's own low bit drops),
  // level 16 (alpha 0), two bytes past 35 keep.
  EXPECT_EQ(dst, (std::vector<uint32_t>{0x01202020, 0x00FEFEFE, 0x01FE2020, 0x008F8F8F, 0x01202020, 0x01202020}));

  // The same values from the source's alpha bytes: 0x20 copies the whole word, 0x10 is level 16, 0x24 keeps.
  const uint32_t withAlpha[] = {0x20FEFEFE, 0x10FEFEFE, 0x24FEFEFE, 0x00FEFEFE};
  std::vector<uint32_t> out(4, 0x00202020);
  blitLevelAlpha(out.data(), withAlpha, 2, 2, 2, 2);
  EXPECT_EQ(out, (std::vector<uint32_t>{0x20FEFEFE, 0x008F8F8F, 0x00202020, 0x00202020}));
}

// A layer drawn scaled or keyed onto itself (source and destination in one
// buffer, the same pitch): the fast paths give the in-order result.
TEST_F(Blits, BlitsOntoTheirOwnSourceMatchTheInOrderReference) {
  for (uint32_t caseNo = 1; caseNo <= 600; ++caseNo) {
    ScaledJob job = makeScaledJob(caseNo);
    CaseRandom random(caseNo + 5000);
    // Rows of one layer: the same pitch on both sides, no wider than it.
    job.blit.dstPitch = job.blit.srcPitch;
    job.blit.w = std::min(job.blit.w, job.blit.srcPitch);
    const int shifts[] = {1, 2, 3, 5, -1, -2, 0, job.blit.srcPitch + 1, job.blit.w - 1};
    const int shift = shifts[random.below(9)];
    const size_t margin = static_cast<size_t>(std::max(0, -shift));
    const size_t dstEnd = margin + shift + static_cast<size_t>(job.blit.dstPitch) * job.blit.h;
    const size_t keyedEnd = margin + static_cast<size_t>(job.blit.srcPitch) * job.blit.h + job.blit.w;
    std::vector<uint32_t> buffer = random.pixels(std::max({margin + job.src.size(), dstEnd, keyedEnd}));
    for (size_t i = 0; i < job.src.size(); ++i) buffer[margin + i] = job.src[i];
    for (int kind = 0; kind < 5; ++kind) {
      auto run = [&](PixelPath path) {
        std::vector<uint32_t> b = buffer;
        uint32_t* src = b.data() + margin;
        uint32_t* dst = src + shift;
        setPixelPath(path);
        switch (kind) {
          case 0: scaledBlitOp(dst, src, job.blit, job.render); break;
          case 1: scaledBlitKeyOp(dst, src, job.blit, job.render); break;
          case 2: scaledBlitAlphamap(dst, src, job.map.data(), job.blit); break;
          case 3: scaledBlitAlpha(dst, src, job.blit); break;
          default:
            blitKeyOp(dst, src, job.blit.w, job.blit.h, job.blit.srcPitch, job.blit.dstPitch, job.render);
            break;
        }
        return b;
      };
      const std::vector<uint32_t> reference = run(PixelPath::Reference);
      for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2})
        ASSERT_EQ(run(path), reference) << "kind " << kind << " case " << caseNo << " shift " << shift << " path "
                                        << static_cast<int>(path);
    }
  }
}
