#include "layers/pixels/RenderSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "layers/pixels/PixelPath.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/RenderOps.h"

namespace {
// Everything a span may read, with a destination run that starts `offset`
// pixels into its buffer so that every alignment is met.
struct SpanJob {
  std::vector<uint32_t> dst, src;
  std::vector<uint8_t> bytes, map, remap, table;
  std::vector<Color32> palette;
  std::vector<std::pair<int, uint32_t>> plots;  // (index into dst, colour)
  uint32_t color = 0;
  int count = 0, render = 0, offset = 0;

  uint32_t* d() { return dst.data() + offset; }
  const uint32_t* s() const { return src.data() + offset; }
};

SpanJob makeJob(uint32_t caseNo) {
  CaseRandom random(caseNo);
  SpanJob job;
  // Every third job is long, with long stretches of one level below.
  const bool longRuns = caseNo % 3 == 0;
  job.count = random.below(longRuns ? 400 : 70);
  job.offset = random.below(4);
  const size_t n = static_cast<size_t>(job.count + job.offset);
  job.dst = random.pixels(n);
  job.src = random.pixels(n);
  job.bytes = random.bytes(n);
  job.map = random.bytes(n);
  job.remap = random.bytes(256);
  job.table = random.bytes(65536);
  for (int i = 0; i < 256; ++i) job.palette.emplace_back().set(random.pixel());
  job.color = random.pixel();
  job.render = random.below(36);
  // The alphas (of the map and of the source pixels) change at every pixel
  // in a third of the jobs (the bytes above), come in runs in another third,
  // as sprites have them: transparent, opaque, or one shade, for up to 12
  // pixels each (up to 120 in the long jobs, where a shade's alphas wander
  // inside its level, or keep one byte in half the runs), and ramp up or
  // down by a few steps per pixel in the rest, as the soft edge of a sprite
  // does.
  const int alphaPattern = random.below(3);
  if (alphaPattern == 1) {
    for (size_t i = 0; i < n;) {
      const int level = 1 + random.below(31);
      const uint8_t alphas[] = {0, 255, static_cast<uint8_t>(random.next())};
      const int kind = random.below(3);
      const bool wander = longRuns && kind == 2 && random.below(2) == 0;
      const size_t length = 1 + static_cast<size_t>(random.below(longRuns ? 120 : 12));
      for (size_t end = std::min(n, i + length); i < end; ++i)
        job.map[i] = wander ? static_cast<uint8_t>(8 * level - random.below(8)) : alphas[kind];
    }
  } else if (alphaPattern == 2) {
    const int step = random.below(25) - 12;
    const int first = random.below(256);
    for (size_t i = 0; i < n; ++i)
      job.map[i] = static_cast<uint8_t>(std::clamp(first + step * static_cast<int>(i), 0, 255));
  }
  if (alphaPattern != 0)
    for (size_t i = 0; i < n; ++i) job.src[i] = (job.src[i] & 0x00FFFFFFu) | static_cast<uint32_t>(job.map[i]) << 24;
  for (int i = 0; i < job.count; ++i)
    job.plots.emplace_back(random.below(static_cast<int>(n)), random.pixel());
  return job;
}

struct NamedSpan {
  const char* name;
  std::function<void(SpanJob&)> run;
};

const std::vector<NamedSpan>& renderSpans() {
  static const std::vector<NamedSpan> spans = {
      {"opSpan", [](SpanJob& j) { opSpan(j.d(), j.s(), j.count, j.render); }},
      {"opColorSpan", [](SpanJob& j) { opColorSpan(j.d(), j.color, j.count, j.render); }},
      {"opPaletteSpan",
       [](SpanJob& j) { opPaletteSpan(j.d(), j.bytes.data() + j.offset, j.palette.data(), j.count, j.render); }},
      {"lutOpSpan", [](SpanJob& j) { lutOpSpan(j.d(), j.s(), j.table.data(), j.count, j.render); }},
      {"lutColorOpSpan", [](SpanJob& j) { lutColorOpSpan(j.d(), j.color, j.table.data(), j.count, j.render); }},
      {"lutPaletteOpSpan",
       [](SpanJob& j) {
         lutPaletteOpSpan(j.d(), j.bytes.data() + j.offset, j.palette.data(), j.table.data(), j.count, j.render);
       }},
      {"plotListOp",
       [](SpanJob& j) {
         std::vector<PlotPair> list;
         for (auto [at, color] : j.plots) list.push_back({j.dst.data() + at, color});
         plotListOp(list.data(), j.count, j.render);
       }},
      {"plotOp", [](SpanJob& j) { if (j.count > 0) plotOp(j.d(), j.color, j.render); }},
      {"plotLutOp", [](SpanJob& j) { if (j.count > 0) plotLutOp(j.d(), j.color, j.table.data(), j.render); }},
  };
  return spans;
}

const std::vector<NamedSpan>& otherSpans() {
  static const std::vector<NamedSpan> spans = {
      {"alphaSpan", [](SpanJob& j) { alphaSpan(j.d(), j.s(), j.count); }},
      {"alphamapSpan", [](SpanJob& j) { alphamapSpan(j.d(), j.s(), j.count, j.map.data() + j.offset); }},
      {"colorAlphamapSpan", [](SpanJob& j) { colorAlphamapSpan(j.d(), j.color, j.count, j.map.data() + j.offset); }},
      {"remappedAlphamapSpan",
       [](SpanJob& j) { remappedAlphamapSpan(j.d(), j.s(), j.count, j.map.data() + j.offset, j.remap.data()); }},
      {"colorRemappedAlphamapSpan",
       [](SpanJob& j) {
         colorRemappedAlphamapSpan(j.d(), j.color, j.count, j.map.data() + j.offset, j.remap.data());
       }},
      {"lutSpan", [](SpanJob& j) { lutSpan(j.d(), j.s(), j.table.data(), j.count); }},
      {"lutColorSpan", [](SpanJob& j) { lutColorSpan(j.d(), j.color, j.table.data(), j.count); }},
      {"lutPaletteSpan",
       [](SpanJob& j) { lutPaletteSpan(j.d(), j.bytes.data() + j.offset, j.palette.data(), j.table.data(), j.count); }},
  };
  return spans;
}

class RenderSpans : public ::testing::Test {
 protected:
  void TearDown() override { resetPixelPathForTests(); }
};

// A 256 x 256 table whose entry (row, column) is (row + column) / 2.
std::vector<uint8_t> averageTable() {
  std::vector<uint8_t> table(65536);
  for (int row = 0; row < 256; ++row)
    for (int column = 0; column < 256; ++column) table[row * 256 + column] = static_cast<uint8_t>((row + column) / 2);
  return table;
}
// The alpha spans over one job's buffers from `offset` on, the source
// pixels' alphas first set to the map's: by the source's alphas, by the map
// (with the source and with a colour), and, given a remap table, by the
// remapped map (with both).
std::vector<std::function<void(uint32_t*)>> alphaSpansOver(std::vector<uint32_t>& src, const std::vector<uint8_t>& map,
                                                            const std::vector<uint8_t>* remap, uint32_t color,
                                                            int offset, int count) {
  for (size_t i = 0; i < src.size(); ++i) src[i] = (src[i] & 0x00FFFFFFu) | static_cast<uint32_t>(map[i]) << 24;
  std::vector<std::function<void(uint32_t*)>> spans = {
      [&src, offset, count](uint32_t* d) { alphaSpan(d, src.data() + offset, count); },
      [&src, &map, offset, count](uint32_t* d) { alphamapSpan(d, src.data() + offset, count, map.data() + offset); },
      [&map, color, offset, count](uint32_t* d) { colorAlphamapSpan(d, color, count, map.data() + offset); },
  };
  if (remap) {
    spans.push_back([&src, &map, remap, offset, count](uint32_t* d) {
      remappedAlphamapSpan(d, src.data() + offset, count, map.data() + offset, remap->data());
    });
    spans.push_back([&map, remap, color, offset, count](uint32_t* d) {
      colorRemappedAlphamapSpan(d, color, count, map.data() + offset, remap->data());
    });
  }
  return spans;
}
}  // namespace

TEST_F(RenderSpans, FastPathsMatchReference) {
  std::vector<NamedSpan> all = renderSpans();
  all.insert(all.end(), otherSpans().begin(), otherSpans().end());
  for (const NamedSpan& span : all) {
    for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
      const SpanJob job = makeJob(caseNo);
      SpanJob reference = job;
      setPixelPath(PixelPath::Reference);
      span.run(reference);
      for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
        SpanJob fast = job;
        setPixelPath(path);
        span.run(fast);
        ASSERT_EQ(fast.dst, reference.dst) << span.name << " path " << static_cast<int>(path) << " case " << caseNo
                                           << " render " << fast.render;
      }
    }
  }
}

// Every blend level (1..31) over every pair of channel values, on every fast
// path. The eight alphas of a level take an eighth of the 65536 pairs each;
// the pixels alternate between alpha a and a ^ 0x80 (another level, with the
// same eighth), so each level meets every pair, and every block is one of
// mixed levels and goes through the level blend.
TEST_F(RenderSpans, AlphaSpansMatchReferenceForEveryLevelAndChannelPair) {
  constexpr int kShare = 65536 / 8;
  std::vector<uint32_t> src(kShare), dst(kShare);
  std::vector<uint8_t> map(kShare);
  for (int alpha = 0; alpha < 256; ++alpha) {
    for (uint32_t i = 0; i < kShare; ++i) {
      const uint32_t pair = (alpha & 7) * kShare + i, s = pair & 0xFF, d = pair >> 8;
      src[i] = (pair * 13 & 0xFF) << 24 | (d ^ 0xA5) << 16 | d << 8 | s;
      dst[i] = (pair * 29 & 0xFF) << 24 | s << 16 | (s ^ 0x5A) << 8 | d;
      map[i] = static_cast<uint8_t>(i & 1 ? alpha : alpha ^ 0x80);
    }
    setPixelPath(PixelPath::Reference);
    std::vector<uint32_t> reference = dst;
    alphamapSpan(reference.data(), src.data(), kShare, map.data());
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
      setPixelPath(path);
      std::vector<uint32_t> fast = dst;
      alphamapSpan(fast.data(), src.data(), kShare, map.data());
      ASSERT_EQ(fast, reference) << "alpha " << alpha << " path " << static_cast<int>(path);
    }
  }
}

// Maps of groups of eight or sixteen pixels (the blocks of AVX2 and of
// AVX-512), each transparent, opaque, of one shade or mixed, in random
// order, from every start up to sixteen pixels into the buffer and over odd
// counts: a group of one level next to a mixed one goes through the blend of
// mixed blocks, and every fast path gives the reference's pixels.
TEST_F(RenderSpans, GroupsOfOneLevelBesideMixedOnesMatchReference) {
  for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
    CaseRandom random(caseNo);
    const int offset = random.below(16);
    const int count = 1 + 2 * random.below(160);
    const size_t n = static_cast<size_t>(offset + count);
    const std::vector<uint32_t> src = random.pixels(n), dst = random.pixels(n);
    std::vector<uint8_t> map = random.bytes(n);
    const uint8_t shade = static_cast<uint8_t>(1 + random.below(248));
    const size_t groupSize = random.below(2) == 0 ? 8 : 16;
    for (size_t group = 0; group < n; group += groupSize) {
      const int kind = random.below(4);  // 3: mixed, the random bytes
      const uint8_t kindAlphas[] = {0, 255, shade};
      for (size_t i = group; i < std::min(n, group + groupSize) && kind < 3; ++i) map[i] = kindAlphas[kind];
    }
    setPixelPath(PixelPath::Reference);
    std::vector<uint32_t> reference = dst;
    alphamapSpan(reference.data() + offset, src.data() + offset, count, map.data() + offset);
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
      setPixelPath(path);
      std::vector<uint32_t> fast = dst;
      alphamapSpan(fast.data() + offset, src.data() + offset, count, map.data() + offset);
      ASSERT_EQ(fast, reference) << "case " << caseNo << " path " << static_cast<int>(path);
    }
  }
}

// The sixteen-pixel blend of AVX-512, which the fast path takes where the
// processor has AVX-512 F, BW, DQ and VL (elsewhere this test is skipped): random maps and
// sources, every level mixed with keeps and copies, from every start up to
// sixteen pixels into the buffer, give the reference's pixels, through the
// source's own alphas, a map and a colour.
TEST_F(RenderSpans, Avx512BlendMatchesReference) {
  if (!processorHasAvx512(pixelpath::Avx512Use::Blends))
    GTEST_SKIP() << missingAvx512Text(pixelpath::Avx512Use::Blends);
  setPixelPath(PixelPath::Fast);
  ASSERT_TRUE(avx512BlendPixelPath());
  setPixelPath(PixelPath::Avx2);
  ASSERT_FALSE(avx512BlendPixelPath());
  for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
    CaseRandom random(caseNo);
    const int offset = random.below(16);
    const int count = random.below(300);
    const size_t n = static_cast<size_t>(offset + count);
    std::vector<uint32_t> src = random.pixels(n);
    const std::vector<uint32_t> dst = random.pixels(n);
    std::vector<uint8_t> map = random.bytes(n);
    // A third of the alphas keep or copy, as the transition's bands do.
    for (uint8_t& a : map) a = random.below(3) == 0 ? (random.below(2) == 0 ? 0 : 255) : a;
    const auto spans = alphaSpansOver(src, map, nullptr, random.pixel(), offset, count);
    for (const auto& span : spans) {
      setPixelPath(PixelPath::Reference);
      std::vector<uint32_t> reference = dst;
      span(reference.data() + offset);
      setPixelPath(PixelPath::Fast);
      std::vector<uint32_t> fast = dst;
      span(fast.data() + offset);
      ASSERT_EQ(fast, reference) << "case " << caseNo << " span " << (&span - spans.data());
    }
  }
}

// The alpha blends on every path over long runs (which take the remap
// through a table of factor words) and short ones, from every start up to
// sixteen pixels in: random alphas, alphas that only keep or copy with a few
// between (as a transition over noise has them), and runs of one alpha.
TEST_F(RenderSpans, AlphaBlendsMatchReferenceOverLongAndShortRuns) {
  for (uint32_t caseNo = 1; caseNo <= 240; ++caseNo) {
    CaseRandom random(caseNo);
    const int offset = random.below(16);
    const int count = 1 + random.below(caseNo % 2 == 0 ? 1500 : 120);
    const size_t n = static_cast<size_t>(offset + count);
    std::vector<uint32_t> src = random.pixels(n);
    const std::vector<uint32_t> dst = random.pixels(n);
    std::vector<uint8_t> map(n), remap(256);
    const int kind = random.below(3);
    for (size_t i = 0; i < n;) {
      const size_t length = kind == 2 ? 1 + static_cast<size_t>(random.below(40)) : 1;
      const uint8_t value = static_cast<uint8_t>(random.next());
      const uint8_t sides[] = {0, 255};
      for (size_t end = std::min(n, i + length); i < end; ++i)
        map[i] = kind == 1 && random.below(8) != 0 ? sides[random.below(2)] : value;
    }
    for (int m = 0; m < 256; ++m)
      remap[m] = static_cast<uint8_t>(caseNo % 3 == 0 ? 255 - m : kind == 1 ? m : random.next());
    const auto spans = alphaSpansOver(src, map, &remap, random.pixel(), offset, count);
    for (const auto& span : spans) {
      setPixelPath(PixelPath::Reference);
      std::vector<uint32_t> reference = dst;
      span(reference.data() + offset);
      for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
        setPixelPath(path);
        std::vector<uint32_t> fast = dst;
        span(fast.data() + offset);
        ASSERT_EQ(fast, reference) << "case " << caseNo << " span " << (&span - spans.data()) << " path "
                                   << static_cast<int>(path);
      }
    }
  }
}

TEST_F(RenderSpans, RenderValuesOutsideTheTableDrawNothing) {
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    for (const NamedSpan& span : renderSpans()) {
      for (int render : {36, 100, 255, 256, 288, -1, -0x7FFFFFFF - 1}) {
        SpanJob job = makeJob(7);
        job.render = render;
        const std::vector<uint32_t> before = job.dst;
        span.run(job);
        EXPECT_EQ(job.dst, before) << span.name << " render " << render;
      }
    }
  }
}

TEST_F(RenderSpans, HandComputedRuns) {
  std::vector<uint32_t> dst(5, 0);
  const std::vector<uint32_t> white(5, 0x00FFFFFF);
  opSpan(dst.data(), white.data(), 5, 16);
  EXPECT_EQ(dst, std::vector<uint32_t>(5, 0x007F7F7F));

  opColorSpan(dst.data(), 0, 5, 8);  // 3/4 of 7F: (0 + 3 * 7C) >> 2
  EXPECT_EQ(dst, std::vector<uint32_t>(5, 0x005D5D5D));

  std::vector<Color32> palette(256);
  palette[3].set(0xAA102030u);
  const uint8_t indices[] = {3, 0, 3};
  opPaletteSpan(dst.data(), indices, palette.data(), 3, 32);
  EXPECT_EQ(dst[0], 0xAA102030u);
  EXPECT_EQ(dst[1], 0u);
  EXPECT_EQ(dst[2], 0xAA102030u);
}

TEST_F(RenderSpans, AlphaSpans) {
  const uint32_t src[] = {0x00FFFFFF, 0xFF123456, 0x08FFFFFF, 0x09FFFFFF};
  uint32_t dst[] = {0x00ABCDEF, 0x00ABCDEF, 0, 0};
  alphaSpan(dst, src, 4);
  EXPECT_EQ(dst[0], 0x00ABCDEFu);  // alpha 0 keeps, whatever the colour
  EXPECT_EQ(dst[1], 0xFF123456u);  // alpha 255 copies
  EXPECT_EQ(dst[2], 0x00070707u);  // alpha 8: level 1
  EXPECT_EQ(dst[3], 0x000F0F0Fu);  // alpha 9: level 2

  uint32_t mapped[] = {0, 0, 0};
  const uint8_t map[] = {0, 255, 128};
  uint8_t remap[256] = {};
  remap[0] = 255;
  remap[255] = 0;
  remap[128] = 128;
  colorAlphamapSpan(mapped, 0x00FFFFFF, 3, map);
  EXPECT_EQ(mapped[0], 0u);
  EXPECT_EQ(mapped[1], 0x00FFFFFFu);
  EXPECT_EQ(mapped[2], 0x007F7F7Fu);  // (128 + 7) >> 3 = 16
  uint32_t remapped[] = {0, 0, 0};
  colorRemappedAlphamapSpan(remapped, 0x00FFFFFF, 3, map, remap);
  EXPECT_EQ(remapped[0], 0x00FFFFFFu);
  EXPECT_EQ(remapped[1], 0u);
  EXPECT_EQ(remapped[2], 0x007F7F7Fu);
}

// Blocks of mixed levels through the level blend of every path, on the
// channel extremes where one side's terms all subtract: level 31 (alpha 248)
// of black over white is s - h5(s) + h5(d) = 0x00070707 (S's alpha, 0), and
// level 1 (alpha 8) is d - h5(d) + h5(s) = 0xFFF8F8F8 (D's alpha).
TEST_F(RenderSpans, MixedLevelBlocksOfBlackOverWhite) {
  constexpr int kCount = 64;
  std::vector<uint8_t> map(kCount);
  for (int i = 0; i < kCount; ++i) map[i] = i % 2 == 0 ? 248 : 8;
  const std::vector<uint32_t> src(kCount, 0x00000000u);
  for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2, PixelPath::Reference}) {
    setPixelPath(path);
    std::vector<uint32_t> dst(kCount, 0xFFFFFFFFu);
    alphamapSpan(dst.data(), src.data(), kCount, map.data());
    for (int i = 0; i < kCount; ++i)
      ASSERT_EQ(dst[i], i % 2 == 0 ? 0x00070707u : 0xFFF8F8F8u) << "pixel " << i << " path " << static_cast<int>(path);
  }
}

TEST_F(RenderSpans, TableLookupsPerChannel) {
  // The table starts one byte into its buffer, off every alignment: entries
  // are indexed from the table's start, so reads stay inside its 65536 bytes.
  std::vector<uint8_t> buffer(65536 + 1);
  const std::vector<uint8_t> average = averageTable();
  std::copy(average.begin(), average.end(), buffer.begin() + 1);
  const uint8_t* table = buffer.data() + 1;
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    uint32_t dst[] = {0x00204060, 0x11FF0000, 0, 0x00204060, 0x00204060};
    const uint32_t src[] = {0xAA604020, 0x22000000, 0, 0x00604020, 0x00604020};
    lutSpan(dst, src, table, 5);
    // Each channel the mean of the destination's and the source's; the source's alpha.
    EXPECT_EQ(dst[0], 0xAA404040u);
    EXPECT_EQ(dst[1], 0x227F0000u);
    uint32_t blended[] = {0x00000000};
    lutColorOpSpan(blended, 0x00FEFEFE, table, 1, 16);  // lut gives 7F, level 16 halves
    EXPECT_EQ(blended[0], 0x003F3F3Fu);
  }
}

TEST_F(RenderSpans, PlotListRunsInListOrder) {
  uint32_t pixel = 0;
  const PlotPair list[] = {{&pixel, 0x00FFFFFF}, {&pixel, 0x00FFFFFF}};
  plotListOp(list, 2, 16);
  EXPECT_EQ(pixel, 0x00BEBEBEu);  // 7F, then (FE + 7E) >> 1
}

TEST_F(RenderSpans, PremultipliedAlphaBlendsTowardBlackThenAddsTheSource) {
  struct Case {
    uint32_t src, dst, expected;
  };
  const Case cases[] = {
      {0x00FFFFFF, 0x12345678, 0x12345678},  // alpha 0 leaves the pixel, colour or not
      {0xFF102030, 0x12345678, 0xFF102030},  // 255 copies black: the source alone
      {0x80010203, 0x80FF8040, 0x80804223},  // level 16: 7F4020 (alpha 0), plus the source
      {0x08FFFFFF, 0x00FFFFFF, 0x09F8F8F7},  // level 1: F8F8F8, the add carries across channels
  };
  std::vector<uint32_t> src, dst, expected;
  for (const Case& c : cases) {
    src.push_back(c.src);
    dst.push_back(c.dst);
    expected.push_back(c.expected);
  }
  premultipliedAlphaSpan(dst.data() + 1, src.data() + 1, 3);  // an odd count, the first pixel outside
  EXPECT_EQ(dst, (std::vector<uint32_t>{0x12345678, expected[1], expected[2], expected[3]}));
  premultipliedAlphaSpan(dst.data(), src.data(), 0);
  EXPECT_EQ(dst[0], 0x12345678u);
}

TEST_F(RenderSpans, AlphaListsBlendEachPairInListOrder) {
  uint32_t kept = 0x11223344, low = 0, copied = 0, twice = 0;
  const AlphaPair list[] = {{&kept, 0}, {&low, 8}, {&copied, 255}, {&twice, 128}, {&twice, 128}};
  alphaListOp(list, 5, 0x00FFFFFF);
  EXPECT_EQ(kept, 0x11223344u);
  EXPECT_EQ(low, 0x00070707u);     // level 1 of white over black
  EXPECT_EQ(copied, 0x00FFFFFFu);
  EXPECT_EQ(twice, 0x00BEBEBEu);   // level 16: 7F, then (FE + 7E) >> 1

  // Through the table: lut(D, colour) = (D + colour) / 2 per channel, then aop(alpha).
  const std::vector<uint8_t> table = averageTable();
  uint32_t a = 0x00406080, b = 0x00406080, c = 0x00406080;
  const AlphaPair lutList[] = {{&a, 255}, {&b, 128}, {&c, 0}};
  alphaListLutOp(lutList, 3, 0x00204060, table.data());
  EXPECT_EQ(a & 0xFFFFFFu, 0x305070u);  // the lookup itself (its alpha is not defined)
  EXPECT_EQ(b, 0x00385878u);            // halfway from D to the lookup, alpha 0
  EXPECT_EQ(c, 0x00406080u);
}

TEST_F(RenderSpans, LutAlphaSpanBlendsTheLookupByTheSourceAlpha) {
  const std::vector<uint8_t> table = averageTable();
  const uint32_t src[] = {0xFF204060, 0x80204060, 0x00204060};
  uint32_t dst[] = {0x00406080, 0x00406080, 0x00406080};
  lutAlphaSpan(dst, src, table.data(), 3);
  EXPECT_EQ(dst[0] & 0xFFFFFFu, 0x305070u);
  EXPECT_EQ(dst[1], 0x00385878u);
  EXPECT_EQ(dst[2], 0x00406080u);
}

TEST_F(RenderSpans, CombineLut8ReadsRowBySecondSource) {
  std::vector<uint32_t> table(65536);
  for (uint32_t i = 0; i < 65536; ++i) table[i] = 0xAB000000u | i;
  const uint8_t first[] = {1, 255, 0};
  const uint8_t second[] = {2, 255, 0};
  uint32_t dst[3] = {};
  combineLut8(dst, first, second, table.data(), 3);
  EXPECT_EQ(dst[0], 0xAB000201u);
  EXPECT_EQ(dst[1], 0xAB00FFFFu);
  EXPECT_EQ(dst[2], 0xAB000000u);
}

// A run whose source and destination share one buffer (a layer drawn onto
// itself): the fast paths give the reference's in-order result for every
// shift, ahead or behind, near or past the run's length.
TEST_F(RenderSpans, OverlappingRunsMatchTheInOrderReference) {
  struct OverlapSpan {
    const char* name;
    std::function<void(uint32_t* dst, const uint32_t* src, SpanJob& j)> run;
  };
  const OverlapSpan spans[] = {
      {"opSpan", [](uint32_t* d, const uint32_t* s, SpanJob& j) { opSpan(d, s, j.count, j.render); }},
      {"lutOpSpan",
       [](uint32_t* d, const uint32_t* s, SpanJob& j) { lutOpSpan(d, s, j.table.data(), j.count, j.render); }},
      {"alphaSpan", [](uint32_t* d, const uint32_t* s, SpanJob& j) { alphaSpan(d, s, j.count); }},
      {"alphamapSpan",
       [](uint32_t* d, const uint32_t* s, SpanJob& j) { alphamapSpan(d, s, j.count, j.map.data() + j.offset); }},
      {"remappedAlphamapSpan",
       [](uint32_t* d, const uint32_t* s, SpanJob& j) {
         remappedAlphamapSpan(d, s, j.count, j.map.data() + j.offset, j.remap.data());
       }},
  };
  for (const OverlapSpan& span : spans) {
    for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
      SpanJob job = makeJob(caseNo);
      CaseRandom random(caseNo + 1000);
      const int shifts[] = {1, 2, 3, 4, 5, 8, 9, -1, -3, -4, 0, job.count, job.count - 1};
      const int shift = shifts[random.below(13)];
      const int margin = std::max(0, -shift);
      std::vector<uint32_t> buffer = random.pixels(static_cast<size_t>(job.count + std::abs(shift) + 8));
      auto runOn = [&](PixelPath path) {
        std::vector<uint32_t> b = buffer;
        SpanJob j = job;
        setPixelPath(path);
        span.run(b.data() + margin + shift, b.data() + margin, j);
        return b;
      };
      const std::vector<uint32_t> reference = runOn(PixelPath::Reference);
      for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2})
        ASSERT_EQ(runOn(path), reference) << span.name << " path " << static_cast<int>(path) << " case " << caseNo
                                          << " shift " << shift << " render " << job.render;
    }
  }
}
