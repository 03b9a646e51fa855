#include "layers/RenderSpans.h"

#include "layers/OpRuns.h"
#include "layers/RenderOpFormulas.h"
#include "layers/RenderOps.h"

using namespace opruns;

void opSpan(uint32_t* dst, const uint32_t* src, int count, int render) { runOp(dst, count, render, PixelSource{src}); }

void opColorSpan(uint32_t* dst, uint32_t color, int count, int render) {
  runOp(dst, count, render, ColorSource{color});
}

void opPaletteSpan(uint32_t* dst, const uint8_t* src, const Color32* palette, int count, int render) {
  runOp(dst, count, render, PaletteSource{src, palette});
}

void plotOp(uint32_t* dst, uint32_t color, int render) {
  if (RenderOp op = renderOpFor(render)) *dst = op(color, *dst);
}

void plotListOp(const PlotPair* list, int count, int render) {
  RenderOp op = renderOpFor(render);
  if (!op) return;
  for (int i = 0; i < count; ++i) *list[i].pixel = op(list[i].color, *list[i].pixel);
}

// The alpha spans pick a level per pixel: alphaOpTable[a] is render operation
// (a + 7) >> 3; alpha 0 keeps the pixel and 249..255 copy. The fast path walks
// the stretches that sprites are made of: transparent and opaque stretches are
// measured four alphas at a time and cost nothing or one copy run; a stretch
// of one other level of at least kMinLevelRun pixels goes through that
// operation's four-pixel loop; the rest goes through the table pixel by
// pixel. The reference takes the table for every pixel.
namespace {
constexpr int kMinLevelRun = 8;
constexpr int kKeepLevel = 0;
constexpr int kCopyLevel = 32;

inline int alphaLevel(uint32_t alpha) { return static_cast<int>((alpha + 7) >> 3); }

// renderOpFormula<level>(s, d) for levels 1..31 through one jump, the formulas inlined.
inline uint32_t blendAtLevel(int level, uint32_t s, uint32_t d) {
#define DEMOPLAYER_LEVEL_CASE(k) \
  case k: return renderOpFormula<k>(s, d);
  switch (level) {
    DEMOPLAYER_LEVEL_CASE(1) DEMOPLAYER_LEVEL_CASE(2) DEMOPLAYER_LEVEL_CASE(3) DEMOPLAYER_LEVEL_CASE(4)
    DEMOPLAYER_LEVEL_CASE(5) DEMOPLAYER_LEVEL_CASE(6) DEMOPLAYER_LEVEL_CASE(7) DEMOPLAYER_LEVEL_CASE(8)
    DEMOPLAYER_LEVEL_CASE(9) DEMOPLAYER_LEVEL_CASE(10) DEMOPLAYER_LEVEL_CASE(11) DEMOPLAYER_LEVEL_CASE(12)
    DEMOPLAYER_LEVEL_CASE(13) DEMOPLAYER_LEVEL_CASE(14) DEMOPLAYER_LEVEL_CASE(15) DEMOPLAYER_LEVEL_CASE(16)
    DEMOPLAYER_LEVEL_CASE(17) DEMOPLAYER_LEVEL_CASE(18) DEMOPLAYER_LEVEL_CASE(19) DEMOPLAYER_LEVEL_CASE(20)
    DEMOPLAYER_LEVEL_CASE(21) DEMOPLAYER_LEVEL_CASE(22) DEMOPLAYER_LEVEL_CASE(23) DEMOPLAYER_LEVEL_CASE(24)
    DEMOPLAYER_LEVEL_CASE(25) DEMOPLAYER_LEVEL_CASE(26) DEMOPLAYER_LEVEL_CASE(27) DEMOPLAYER_LEVEL_CASE(28)
    DEMOPLAYER_LEVEL_CASE(29) DEMOPLAYER_LEVEL_CASE(30) DEMOPLAYER_LEVEL_CASE(31)
    default: return level == kCopyLevel ? s : d;
  }
#undef DEMOPLAYER_LEVEL_CASE
}

// The end of the stretch from `i` whose alphas all give `level`.
template <class AlphaAt>
int levelStretchEnd(int i, int count, int level, AlphaAt alphaAt) {
  if (level == kKeepLevel || level == kCopyLevel) {
    const uint32_t lowest = level == kKeepLevel ? 0u : 249u;
    const uint32_t highest = level == kKeepLevel ? 0u : 255u;
    auto inStretch = [&](int k) { return static_cast<uint32_t>(alphaAt(k)) - lowest <= highest - lowest; };
    while (i + 4 <= count && (inStretch(i) & inStretch(i + 1) & inStretch(i + 2) & inStretch(i + 3))) i += 4;
  }
  while (i < count && alphaLevel(alphaAt(i)) == level) ++i;
  return i;
}

// sourceAt(i): the source word of pixel i; runAt(i): a run Source from pixel i
// on; alphaAt(i): its alpha 0..255.
template <class SourceAt, class RunAt, class AlphaAt>
void alphaRun(uint32_t* dst, int count, SourceAt sourceAt, RunAt runAt, AlphaAt alphaAt) {
  if (referencePixelPath()) {
    for (int i = 0; i < count; ++i) dst[i] = alphaOpTable[alphaAt(i)](sourceAt(i), dst[i]);
    return;
  }
  using RunSource = decltype(runAt(0));
  for (int i = 0; i < count;) {
    const int level = alphaLevel(alphaAt(i));
    const int end = levelStretchEnd(i + 1, count, level, alphaAt);
    if (level == kKeepLevel) {
      // the pixels stay
    } else if (level == kCopyLevel || end - i >= kMinLevelRun) {
      runFor<false, RunSource>(level)(dst + i, end - i, runAt(i));
    } else {
      for (int k = i; k < end; ++k) dst[k] = blendAtLevel(level, sourceAt(k), dst[k]);
    }
    i = end;
  }
}

template <class AlphaAt>
void alphaRunPixels(uint32_t* dst, const uint32_t* src, int count, AlphaAt alphaAt) {
  alphaRun(dst, count, [src](int i) { return src[i]; }, [src](int i) { return PixelSource{src + i}; }, alphaAt);
}

template <class AlphaAt>
void alphaRunColor(uint32_t* dst, uint32_t color, int count, AlphaAt alphaAt) {
  alphaRun(dst, count, [color](int) { return color; }, [color](int) { return ColorSource{color}; }, alphaAt);
}
}  // namespace

void alphaSpan(uint32_t* dst, const uint32_t* src, int count) {
  alphaRunPixels(dst, src, count, [src](int i) { return src[i] >> 24; });
}

void alphamapSpan(uint32_t* dst, const uint32_t* src, int count, const uint8_t* map) {
  alphaRunPixels(dst, src, count, [map](int i) { return map[i]; });
}

void colorAlphamapSpan(uint32_t* dst, uint32_t color, int count, const uint8_t* map) {
  alphaRunColor(dst, color, count, [map](int i) { return map[i]; });
}

void remappedAlphamapSpan(uint32_t* dst, const uint32_t* src, int count, const uint8_t* map, const uint8_t* remap) {
  alphaRunPixels(dst, src, count, [map, remap](int i) { return remap[map[i]]; });
}

void colorRemappedAlphamapSpan(uint32_t* dst, uint32_t color, int count, const uint8_t* map, const uint8_t* remap) {
  alphaRunColor(dst, color, count, [map, remap](int i) { return remap[map[i]]; });
}

void lutSpan(uint32_t* dst, const uint32_t* src, const uint8_t* table, int count) {
  lutOpSpan(dst, src, table, count, kRenderCopy);
}

void lutColorSpan(uint32_t* dst, uint32_t color, const uint8_t* table, int count) {
  lutColorOpSpan(dst, color, table, count, kRenderCopy);
}

void lutPaletteSpan(uint32_t* dst, const uint8_t* src, const Color32* palette, const uint8_t* table, int count) {
  lutPaletteOpSpan(dst, src, palette, table, count, kRenderCopy);
}

void lutOpSpan(uint32_t* dst, const uint32_t* src, const uint8_t* table, int count, int render) {
  runOp(dst, count, render, LookupSource<PixelSource>{{src}, table});
}

void lutColorOpSpan(uint32_t* dst, uint32_t color, const uint8_t* table, int count, int render) {
  runOp(dst, count, render, LookupSource<ColorSource>{{color}, table});
}

void lutPaletteOpSpan(uint32_t* dst, const uint8_t* src, const Color32* palette, const uint8_t* table, int count,
                      int render) {
  runOp(dst, count, render, LookupSource<PaletteSource>{{src, palette}, table});
}

void plotLutOp(uint32_t* dst, uint32_t color, const uint8_t* table, int render) {
  if (RenderOp op = renderOpFor(render)) *dst = op(lookupChannels(*dst, color, table), *dst);
}

void combineLut8(uint32_t* dst, const uint8_t* src1, const uint8_t* src2, const uint32_t* table, int count) {
  for (int i = 0; i < count; ++i) dst[i] = table[src1[i] | (static_cast<uint32_t>(src2[i]) << 8)];
}
