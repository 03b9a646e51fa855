#include "engine3d/raster/SpanFillers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine3d/raster/DepthRuns.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {

// The inner-loop calls a filler made, through loop settings that record them.
struct LoopCall {
  uint32_t u, v, du, dv;
  int count;
  ptrdiff_t at;  // destination pixel index
};
std::vector<LoopCall> gCalls;
uint32_t* gBase = nullptr;

void recordTexture(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t*, uint32_t* dst, int count, int,
                   PixelBounds) {
  gCalls.push_back({u, v, du, dv, count, dst - gBase});
}
void recordGouraud(uint32_t r, uint32_t g, uint32_t, uint32_t dr, uint32_t dg, uint32_t, uint32_t* dst, int count,
                   int) {
  gCalls.push_back({r, g, dr, dg, count, dst - gBase});
}

class SpanFillers : public ::testing::Test {
 protected:
  SpanFillers() : pixels_(64, 0), depth_(64, 0) {
    gCalls.clear();
    gBase = pixels_.data();
    settings_.textureLoop = &recordTexture;
    settings_.gouraudLoop = &recordGouraud;
    style_.style = MaterialStyle::texture32bpp;
  }
  SpanRecord span(int count, float w, float gw, float u, float gu) {
    SpanRecord s;
    s.count = count;
    s.w = w;
    s.gw = gw;
    s.a[0] = u;
    s.g[0] = gu;
    s.style = &style_;
    s.destination = pixels_.data();
    s.depth = depth_.data();
    return s;
  }
  // The true 16.16 value at pixel k of a span of u / w.
  static double trueFixed(const SpanRecord& s, int k) {
    return 65536.0 * (s.a[0] + k * static_cast<double>(s.g[0])) / (s.w + k * static_cast<double>(s.gw));
  }

  std::vector<uint32_t> pixels_;
  std::vector<uint32_t> depth_;
  DrawSettings settings_;
  DrawStyle style_;
};

}  // namespace

TEST_F(SpanFillers, TextureSpansGoOutInBlocksOf16) {
  struct Case {
    int count;
    std::vector<int> calls;
  } cases[] = {{5, {5}}, {16, {16}}, {33, {16, 16, 1}}};
  for (const Case& c : cases) {
    gCalls.clear();
    SpanRecord s = span(c.count, 1.0f, 0.01f, 0.0f, 1.0f);
    TextureSpanFiller::fill(s, settings_);
    ASSERT_EQ(gCalls.size(), c.calls.size()) << "span of " << c.count;
    for (size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(gCalls[i].count, c.calls[i]);
      EXPECT_EQ(gCalls[i].at, static_cast<ptrdiff_t>(16 * i));
      // Every block starts at the perspective-correct value.
      EXPECT_NEAR(gCalls[i].u, trueFixed(s, static_cast<int>(16 * i)), 2.0) << "block " << i;
    }
    // The step reaches the true value 16 pixels on, also for the short block.
    EXPECT_NEAR(gCalls[0].u + 16.0 * gCalls[0].du, trueFixed(s, 16), 16.0);
  }
}

TEST_F(SpanFillers, ScrolledCoordinatesWrapBeforeTheyBecomeWords) {
  // u of 1000 texels at w 1: 1000 mod 256 = 232 texels; -0.5 gives 255.5.
  SpanRecord s = span(1, 1.0f, 0.0f, 1000.0f, 0.0f);
  TextureSpanFiller::fill(s, settings_);
  s = span(1, 1.0f, 0.0f, -0.5f, 0.0f);
  TextureSpanFiller::fill(s, settings_);
  s = span(1, 1.0f, 0.0f, 1.0e30f, 0.0f);  // far too large for any word: still a defined texel
  TextureSpanFiller::fill(s, settings_);
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[0].u, 232u << 16);
  EXPECT_EQ(gCalls[1].u, (255u << 16) | 0x8000u);
  EXPECT_LT(gCalls[2].u, 256u << 16);
  EXPECT_EQ(wrappedFixed256(NAN), 0u);
}

TEST_F(SpanFillers, AShortSpanOnASteepPlaneAimsAtItsLastPixel) {
  // 1/z falls to 0.2 at the fifth pixel and below 0 16 pixels on.
  SpanRecord s = span(5, 1.0f, -0.2f, 0.0f, 1.0f);
  TextureSpanFiller::fill(s, settings_);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].u, 0u);
  EXPECT_NEAR(4.0 * static_cast<int32_t>(gCalls[0].du), trueFixed(s, 4), 4.0);
}

// The whole-span twins that prepare picks off the reference path against the
// definitions, for every style that has one: spans of each length class (one
// short block, whole blocks, more blocks than one call takes), planes whose
// 1/z reaches 0 at some block, values too large for a word or not finite,
// then random spans. A failing case number is its own repro.
TEST_F(SpanFillers, WholeSpanTwinsMatchTheDefinitions) {
  struct Special {
    int count;
    float w, gw, u, gu, v, gv;
  } specials[] = {
      {5, 1.0f, -0.2f, 0.0f, 1.0f, 3.0f, -0.5f},      // 1/z below 0 16 pixels on
      {40, 1.0f, -0.03f, 2.0f, 0.5f, 1.0f, 0.1f},     // ... in the second block
      {1, 1.0f, -2.0f, 7.0f, 1.0f, 1.0f, 1.0f},       // ... a one-pixel block
      {20, 1.0f, 0.0f, 1.0e30f, 1.0f, -1.0e12f, 0.0f}, // values past every word
      {20, 1.0f, 0.0f, NAN, INFINITY, 5.0f, NAN},     // not finite
      {17, 0.001f, 0.0f, 3.0e4f, 2.0e6f, 1.0f, 0.0f}, // steps past the int range
      {600, 0.5f, 0.0001f, 10.0f, 0.3f, 20.0f, 0.7f}, // more blocks than one call takes
  };
  CaseRandom random(7);
  const std::vector<uint32_t> map = random.pixels(65536), lut32 = random.pixels(65536);
  const std::vector<uint8_t> map8 = random.bytes(65536), back8 = random.bytes(65536), lut8 = random.bytes(65536);
  const MaterialStyle styles[] = {MaterialStyle::texture32bpp, MaterialStyle::texture8bpp,
                                  MaterialStyle::texture32bppBlend, MaterialStyle::dualTexture32bpp,
                                  MaterialStyle::textureGouraud32bpp};
  for (uint32_t caseNo = 0; caseNo < 200; ++caseNo) {
    CaseRandom r(caseNo);
    Special c = caseNo < std::size(specials) ? specials[caseNo] : Special{};
    if (caseNo >= std::size(specials)) {
      c.count = 1 + r.below(caseNo % 4 == 0 ? 700 : 48);
      c.w = 0.01f + static_cast<float>(r.below(1000)) / 500.0f;
      c.gw = (static_cast<float>(r.below(2001)) - 1000.0f) * c.w / (2.0e4f * static_cast<float>(1 + r.below(8)));
      c.u = static_cast<float>(r.below(200000)) / 100.0f - 500.0f;
      c.v = static_cast<float>(r.below(200000)) / 100.0f - 500.0f;
      c.gu = static_cast<float>(r.below(2001)) / 1000.0f - 1.0f;
      c.gv = static_cast<float>(r.below(2001)) / 1000.0f - 1.0f;
    }
    const MaterialStyle style = styles[caseNo % std::size(styles)];
    auto draw = [&](PixelPath path) {
      setPixelPath(path);
      DrawStyle drawStyle;
      drawStyle.style = style;
      drawStyle.render = 32;
      drawStyle.map32 = map.data();
      drawStyle.map8 = map8.data();
      drawStyle.back8 = back8.data();
      drawStyle.lut8 = lut8.data();
      drawStyle.lut32 = lut32.data();
      std::vector<uint32_t> out(static_cast<size_t>(c.count) + 8, 0x5A5A5A5Au);
      DrawSettings settings;
      settings.textureLoop = &textureCopySpan;
      settings.target = {out.data(), out.size()};
      SpanRecord s;
      s.count = c.count;
      s.w = c.w;
      s.gw = c.gw;
      s.a[0] = c.u;
      s.g[0] = c.gu;
      s.a[1] = c.v;
      s.g[1] = c.gv;
      s.a[2] = c.u * 0.5f + 100.0f;
      s.g[2] = c.gv;
      s.a[3] = c.v * 0.25f;
      s.g[3] = c.gu;
      s.style = &drawStyle;
      s.destination = out.data() + 4;
      SpanFill fill = nullptr;
      switch (style) {
        case MaterialStyle::texture32bpp: fill = TextureSpanFiller::prepare(s, settings); break;
        case MaterialStyle::texture8bpp: fill = Texture8SpanFiller::prepare(s, settings); break;
        case MaterialStyle::texture32bppBlend: fill = TextureBlendSpanFiller::prepare(s, settings); break;
        case MaterialStyle::dualTexture32bpp: fill = DualTextureSpanFiller::prepare(s, settings); break;
        default: fill = TextureGouraudSpanFiller::prepare(s, settings); break;
      }
      fill(s, settings);
      return out;
    };
    const std::vector<uint32_t> reference = draw(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Sse2, PixelPath::Avx2, PixelPath::Fast})
      ASSERT_EQ(draw(path), reference) << "case " << caseNo << " path " << static_cast<int>(path);
  }
  resetPixelPathForTests();
}

// textureGouraud32bpp intensities that start, end or cross near 0 and 255
// (the whole-span twin finds the runs of blocks that may leave the range from
// its floats, with a margin): every pixel path draws what the definition
// draws, each intensity held to 0..255. The table's row n is n, so a pixel
// shows the intensity it was drawn with.
TEST_F(SpanFillers, TexturedIntensitiesNearTheRangesEndsMatchTheDefinition) {
  const std::vector<uint8_t> map8(65536, 0);
  std::vector<uint32_t> lut32(65536, 0);
  for (uint32_t n = 0; n < 256; ++n) lut32[n << 8] = n;
  DrawStyle style;
  style.style = MaterialStyle::textureGouraud32bpp;
  style.map8 = map8.data();
  style.lut32 = lut32.data();
  for (uint32_t caseNo = 0; caseNo < 3000; ++caseNo) {
    CaseRandom r(caseNo);
    SpanRecord s;
    s.count = 1 + r.below(caseNo % 3 == 0 ? 700 : 80);
    s.w = 0.05f + static_cast<float>(r.below(2000)) / 1000.0f;
    // 1/z stays above a tenth of its start over the span and the block past it.
    s.gw = (static_cast<float>(r.below(2001)) - 1000.0f) / 1000.0f * 0.9f * s.w / static_cast<float>(s.count + 16);
    const float ends[] = {0.0f, 255.0f, 256.0f};
    const float start = ends[r.below(3)] + (static_cast<float>(r.below(2001)) - 1000.0f) / 4000.0f;
    s.a[2] = start * s.w;
    s.g[2] = (static_cast<float>(r.below(2001)) - 1000.0f) / (r.below(2) ? 1.0e6f : 1.0e3f);
    s.style = &style;
    auto draw = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> out(static_cast<size_t>(s.count), 0xFFFFFFFFu);
      SpanRecord drawn = s;
      drawn.destination = out.data();
      DrawSettings settings;
      TextureGouraudSpanFiller::prepare(drawn, settings)(drawn, settings);
      return out;
    };
    const std::vector<uint32_t> reference = draw(PixelPath::Reference);
    // The intensity changes by at most 20 a pixel: a wrap would jump by some 255.
    for (size_t k = 1; k < reference.size(); ++k)
      ASSERT_LT(std::abs(static_cast<int>(reference[k]) - static_cast<int>(reference[k - 1])), 128) << "case " << caseNo;
    for (PixelPath path : {PixelPath::Sse2, PixelPath::Avx2, PixelPath::Fast})
      ASSERT_EQ(draw(path), reference) << "case " << caseNo << " path " << static_cast<int>(path);
  }
  resetPixelPathForTests();
}

TEST_F(SpanFillers, GouraudSpansAreExactAtBothEnds) {
  for (int count : {1, 7, 40}) {
    gCalls.clear();
    SpanRecord s = span(count, 0.5f, 0.01f, 10.0f, 0.5f);
    GouraudSpanFiller::fill(s, settings_);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].count, count);
    EXPECT_NEAR(gCalls[0].u, trueFixed(s, 0), 0.5);
    EXPECT_NEAR(gCalls[0].u + static_cast<double>(count) * static_cast<int32_t>(gCalls[0].du), trueFixed(s, count),
                count);
  }
}

TEST_F(SpanFillers, DepthTestedSpansDrawTheirVisibleRunsInPlace) {
  style_.style = MaterialStyle::flatColor32bpp;
  style_.render = 32;
  const uint32_t tag = 0x01000000, nearWord = tag | 0xC00000;
  // Pixels 3..5 hidden by a nearer word.
  for (int i = 3; i < 6; ++i) depth_[i] = nearWord;
  SpanRecord s = span(9, 0.5f, 0.0f, 0.0f, 0.0f);
  s.colour = 0x00AABBCC;
  settings_.frameTag = tag;
  fillDepthTested<FlatSpanFiller, true>(s, settings_);
  const uint32_t c = 0x00AABBCC;
  EXPECT_EQ(std::vector<uint32_t>(pixels_.begin(), pixels_.begin() + 10),
            (std::vector<uint32_t>{c, c, c, 0, 0, 0, c, c, c, 0}));
  EXPECT_EQ(depth_[0], tag | 0x800000);
  EXPECT_EQ(depth_[4], nearWord);
  EXPECT_EQ(depth_[8], tag | 0x800000);
  EXPECT_EQ(depth_[9], 0u);

  // A span hidden everywhere draws nothing and writes no depth.
  std::fill(depth_.begin(), depth_.end(), nearWord);
  std::fill(pixels_.begin(), pixels_.end(), 0);
  s = span(9, 0.5f, 0.0f, 0.0f, 0.0f);
  s.colour = c;
  fillDepthTested<FlatSpanFiller, true>(s, settings_);
  fillDepthTested<FlatSpanFiller, false>(s, settings_);
  EXPECT_EQ(pixels_, std::vector<uint32_t>(64, 0));
  EXPECT_EQ(depth_, std::vector<uint32_t>(64, nearWord));
}

// The flat colour spans of a Z-buffer draw store their colour with the
// depth words off the reference path: pixels and depth words as the
// reference filler leaves them, over stored words near the polygon's
// (either side, now and then with the top bit set) so that runs stop
// anywhere.
TEST_F(SpanFillers, DepthTestedColourSpansMatchTheReference) {
  style_.style = MaterialStyle::flatColor32bpp;
  style_.render = 32;
  constexpr float kUnit = 1.0f / 16777216.0f;
  for (uint32_t caseNo = 1; caseNo <= 500; ++caseNo) {
    CaseRandom random(caseNo);
    const int count = 1 + random.below(48);
    const float w = static_cast<float>(random.below(1 << 24)) * kUnit;
    const float gw = static_cast<float>(random.below(2001) - 1000) * kUnit;
    settings_.frameTag = static_cast<uint32_t>(random.below(128)) << 24;
    const DepthSteps steps = depthSteps(w, gw);
    const int stopEvery = 1 + random.below(16);
    std::vector<uint32_t> depth(64), pixels(64);
    for (int k = 0; k < 64; ++k) {
      const uint32_t word = depthWordAt(steps, k, settings_.frameTag);
      const bool stop = random.below(stopEvery) == 0;
      depth[k] = !stop ? word - random.below(2) : random.below(8) == 0 ? word | 0x80000000u : word + 1;
      pixels[k] = random.next();
    }
    auto draw = [&](PixelPath path) {
      setPixelPath(path);
      depth_ = depth;
      pixels_ = pixels;
      SpanRecord s = span(count, w, gw, 0.0f, 0.0f);
      s.colour = 0x00ABCDEF;
      const SpanFill fill = FlatSpanFiller::prepare(s, settings_);
      EXPECT_EQ(fill == &flatColourFill, path != PixelPath::Reference);
      fillDepthTested<FlatSpanFiller, true>(s, settings_, fill);
      std::vector<uint32_t> out = pixels_;
      out.insert(out.end(), depth_.begin(), depth_.end());
      return out;
    };
    const std::vector<uint32_t> reference = draw(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Sse2, PixelPath::Avx2, PixelPath::Fast})
      ASSERT_EQ(draw(path), reference) << "case " << caseNo << " path " << static_cast<int>(path);
  }
  resetPixelPathForTests();
}

TEST_F(SpanFillers, DepthTestedTextureRunsStartAtTheirOwnCoordinates) {
  const uint32_t nearWord = 0xC00000;  // frame tag 0
  for (int i = 0; i < 4; ++i) depth_[i] = nearWord;
  SpanRecord s = span(8, 0.5f, 0.0f, 2.0f, 0.5f);  // u = 4 + k texels
  fillDepthTested<TextureSpanFiller, false>(s, settings_);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].at, 4);
  EXPECT_EQ(gCalls[0].count, 4);
  EXPECT_EQ(gCalls[0].u, 8u << 16);
}

TEST_F(SpanFillers, FlatSpansByRenderValue) {
  std::vector<uint32_t> pattern(64, 0x00F08001);
  struct Case {
    MaterialStyle style;
    int32_t render;
    uint32_t result;
  } cases[] = {
      {MaterialStyle::flatColor32bpp, 32, 0x00102030},
      {MaterialStyle::flatColor32bpp, 288, 0x00102030},  // the low 8 bits: a fill, no key
      {MaterialStyle::flatColor32bpp, 35, 0x00102030 + 0x00204060},
      {MaterialStyle::flatPattern32bpp, 32, 0x00F08001},
      {MaterialStyle::flatPattern32bpp, 288, 0x00F08001},
      {MaterialStyle::flatPattern32bpp, 33, 0x00FFC061},  // per-byte saturation
      {MaterialStyle::flatPattern32bpp, 35, 0x00FFC061},  // the same as 33
      {MaterialStyle::flatPattern32bpp, 34, 0x00000000 | 0x0000005F},
  };
  for (const Case& c : cases) {
    std::fill(pixels_.begin(), pixels_.end(), 0x00204060);
    style_.style = c.style;
    style_.render = c.render;
    SpanRecord s = span(3, 1.0f, 0.0f, 0.0f, 0.0f);
    s.colour = 0x00102030;
    s.pattern = pattern.data();
    FlatSpanFiller::fill(s, settings_);
    EXPECT_EQ(pixels_[0], c.result) << "style " << static_cast<int>(c.style) << " render " << c.render;
    EXPECT_EQ(pixels_[2], c.result);
    EXPECT_EQ(pixels_[3], 0x00204060u);
  }
}

TEST(HeldShadeRuns, EveryPixelTakesItsShadeClampedToTheRange) {
  // Shades of two channels (1 and 2) in 16.16; each case's pieces, laid
  // out, give pixel k the value clamp(v + k s, 0, 0xFFFFFF) in each.
  struct Case {
    int32_t v1, s1, v2, s2;
    int count;
    int pieces;  // how many pieces the run is cut into
  };
  constexpr int32_t kStep = 0x10000;
  const Case cases[] = {
      {0, kStep, 255 * kStep, -kStep, 200, 1},         // inside all along: whole, unchanged
      {-8 * kStep, 16 * kStep, 64 * kStep, 0, 8, 2},   // from below 0 into the range
      {200 * kStep, 30 * kStep, 5, 0, 6, 2},           // from the range above 255
      {-3 * kStep - 5, 100 * kStep, 0, 0, 9, 3},       // below, inside, above
      {300 * kStep, -90 * kStep, 0, 0, 9, 3},          // above, inside, below
      {-kStep, 0, 256 * kStep, 0, 5, 1},               // held at both ends with step 0
      {-1, 3, 0xFFFFFF, 1, 4, 2},                      // a hair outside at each end
      {10 * kStep, 60 * kStep, 250 * kStep, -70 * kStep, 7, 3},  // the two cut at different pixels
      {-kStep, kStep, 0, 0, 1, 1},                     // a single pixel
  };
  for (const Case& c : cases) {
    const uint32_t values[4] = {0, static_cast<uint32_t>(c.v1), static_cast<uint32_t>(c.v2), 0};
    const uint32_t steps[4] = {0, static_cast<uint32_t>(c.s1), static_cast<uint32_t>(c.s2), 0};
    std::vector<int64_t> got1(c.count, -1), got2(c.count, -1);
    int pieces = 0, next = 0;
    heldShadeRuns<0b0110>(values, steps, c.count, [&](const uint32_t* v, const uint32_t* s, int offset, int n) {
      ++pieces;
      ASSERT_EQ(offset, next);
      ASSERT_GT(n, 0);
      next = offset + n;
      for (int k = 0; k < n; ++k) {
        got1[offset + k] = static_cast<int32_t>(v[1] + static_cast<uint32_t>(k) * s[1]);
        got2[offset + k] = static_cast<int32_t>(v[2] + static_cast<uint32_t>(k) * s[2]);
      }
    });
    EXPECT_EQ(next, c.count);
    EXPECT_EQ(pieces, c.pieces) << c.v1 << " " << c.s1;
    for (int k = 0; k < c.count; ++k) {
      EXPECT_EQ(got1[k], std::clamp<int64_t>(c.v1 + int64_t{k} * c.s1, 0, 0xFFFFFF)) << "pixel " << k;
      EXPECT_EQ(got2[k], std::clamp<int64_t>(c.v2 + int64_t{k} * c.s2, 0, 0xFFFFFF)) << "pixel " << k;
    }
  }
}
