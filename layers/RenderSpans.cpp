#include "layers/RenderSpans.h"

#include "layers/LevelBlend.h"
#include "layers/OpRuns.h"
#include "layers/PixelWord8.h"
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
// (a + 7) >> 3; alpha 0 keeps the pixel and 249..255 copy. The fast path
// walks a span in blocks of as many pixels as a word holds (eight with AVX2,
// four with SSE2, then one): a block that is all transparent costs nothing,
// an all-opaque one one store, a block that starts a stretch of one other
// level at least kMinLevelRun long hands the stretch to that operation's own
// loop, and any other block, whose levels may change at every pixel, goes
// through levelBlend with each pixel's factor word, branch-free. The
// reference takes the table for every pixel.
namespace {
constexpr int kMinLevelRun = 8;
constexpr int kKeepLevel = 0;
constexpr int kCopyLevel = 32;

inline int alphaLevel(uint32_t alpha) { return static_cast<int>((alpha + 7) >> 3); }

// Where the source words come from: at(i) is pixel i's word, lanes<W>(i) the
// words of pixels i.. as a word, runFrom(i) a run Source from pixel i on.
struct SpanPixels {
  const uint32_t* src;
  uint32_t at(int i) const { return src[i]; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    return PixelLanes<W>::load(src + i);
  }
  PixelSource runFrom(int i) const { return {src + i}; }
};

struct SpanColor {
  uint32_t color;
  uint32_t at(int) const { return color; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int) const {
    return PixelLanes<W>::splat(color);
  }
  ColorSource runFrom(int) const { return {color}; }
};

// Where the alphas come from, in the same two forms: at(i) is 0..255.
struct SourceAlphas {
  const uint32_t* src;
  uint32_t at(int i) const { return src[i] >> 24; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    return shiftRight<24>(PixelLanes<W>::load(src + i));
  }
};

struct MapAlphas {
  const uint8_t* map;
  uint32_t at(int i) const { return map[i]; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    return PixelLanes<W>::loadBytes(map + i);
  }
};

struct RemappedAlphas {
  const uint8_t* map;
  const uint8_t* remap;
  uint32_t at(int i) const { return remap[map[i]]; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    return PixelLanes<W>::build([&](int lane) { return at(i + lane); });
  }
};

// The end of the stretch from `i` whose alphas all give `level`.
template <class Alphas>
int levelStretchEnd(int i, int count, int level, Alphas alphas) {
  while (i < count && alphaLevel(alphas.at(i)) == level) ++i;
  return i;
}

// Blends whole blocks of W from pixel `from`; returns where the blocks end.
template <class W, class Source, class Alphas>
int alphaBlocks(uint32_t* dst, int from, int count, Source source, Alphas alphas) {
  using Lanes = PixelLanes<W>;
  int i = from;
  while (i + Lanes::kCount <= count) {
    const W levels = shiftRight<3>(alphas.template lanes<W>(i) + Lanes::splat(7));
    if (allLanesZero(levels ^ firstLaneEverywhere(levels))) {
      const int level = static_cast<int>(firstLane(levels));
      if (level == kKeepLevel) {
        i += Lanes::kCount;  // transparent: the pixels stay
        continue;
      }
      if (level == kCopyLevel) {
        Lanes::store(dst + i, source.template lanes<W>(i));
        i += Lanes::kCount;
        continue;
      }
      const int end = levelStretchEnd(i + Lanes::kCount, count, level, alphas);
      if (end - i >= kMinLevelRun) {
        runFor<false, decltype(source.runFrom(i))>(level)(dst + i, end - i, source.runFrom(i));
        i = end;
        continue;
      }
    }
    const W factors = Lanes::build([&](int lane) { return kAlphaFactors[alphas.at(i + lane)]; });
    Lanes::store(dst + i, levelBlend(source.template lanes<W>(i), Lanes::load(dst + i), factors));
    i += Lanes::kCount;
  }
  return i;
}

#if DEMOPLAYER_HAVE_WORD8
template <class Source, class Alphas>
__attribute__((target("avx2"), flatten)) int alphaBlocksAvx2(uint32_t* dst, int count, Source source,
                                                              Alphas alphas) {
  return alphaBlocks<Word8>(dst, 0, count, source, alphas);
}
#endif

template <class Source, class Alphas>
void alphaRun(uint32_t* dst, int count, Source source, Alphas alphas) {
  if (referencePixelPath()) {
    for (int i = 0; i < count; ++i) dst[i] = alphaOpTable[alphas.at(i)](source.at(i), dst[i]);
    return;
  }
  int done = 0;
#if DEMOPLAYER_HAVE_WORD8
  if (avx2PixelPath()) done = alphaBlocksAvx2(dst, count, source, alphas);
#endif
#if DEMOPLAYER_HAVE_WORD4
  done = alphaBlocks<Word4>(dst, done, count, source, alphas);
#endif
  alphaBlocks<uint32_t>(dst, done, count, source, alphas);
}
}  // namespace

void alphaSpan(uint32_t* dst, const uint32_t* src, int count) {
  alphaRun(dst, count, SpanPixels{src}, SourceAlphas{src});
}

void alphamapSpan(uint32_t* dst, const uint32_t* src, int count, const uint8_t* map) {
  alphaRun(dst, count, SpanPixels{src}, MapAlphas{map});
}

void colorAlphamapSpan(uint32_t* dst, uint32_t color, int count, const uint8_t* map) {
  alphaRun(dst, count, SpanColor{color}, MapAlphas{map});
}

void remappedAlphamapSpan(uint32_t* dst, const uint32_t* src, int count, const uint8_t* map, const uint8_t* remap) {
  alphaRun(dst, count, SpanPixels{src}, RemappedAlphas{map, remap});
}

void colorRemappedAlphamapSpan(uint32_t* dst, uint32_t color, int count, const uint8_t* map, const uint8_t* remap) {
  alphaRun(dst, count, SpanColor{color}, RemappedAlphas{map, remap});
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
