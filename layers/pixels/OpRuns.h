#pragma once
// The one loop body behind every span that combines pixels through a render
// operation: opSpan, opColorSpan, opPaletteSpan, the table spans, the keyed
// block and the scaled blits. A Source yields the source word of each pixel
// in order (a run of pixels, one colour, palette entries, samples of a scaled
// row, or a per-channel table lookup of one of these); the operation k is a
// template argument, so each (operation, source) pair compiles to its own
// loop with the formula inlined. The fast loop works on eight pixels at once
// in AVX2 where the processor has it and the source streams (a run of
// pixels or one colour), then on four in SSE2; the reference loop calls
// renderOpTable per pixel. Both are picked once per call through runFor().
//
// A run whose source reads pixels that the same run writes earlier (a layer
// drawn onto itself, shifted ahead) takes the one-pixel loop: the operations
// are defined pixel by pixel in order, and the four-pixel loop would read
// four sources before storing. Each Source tells through
// readsEarlierWrites(dst, count).
//
// Internal to layers/: the public entry points check the render value and the
// counts before a run is started.
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "layers/surfaces/Color32.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/PixelWord8.h"
#include "layers/pixels/RenderOpFormulas.h"
#include "layers/pixels/RenderOps.h"

namespace opruns {

constexpr size_t pixelBytes(int count) { return static_cast<size_t>(count) * sizeof(uint32_t); }

struct PixelSource {
  const uint32_t* p;
  bool readsEarlierWrites(const uint32_t* dst, int count) const { return writesAheadOfReads(p, dst, pixelBytes(count)); }
  uint32_t next(uint32_t) { return *p++; }
  // The next words of as many pixels as W holds.
  template <class W>
  DEMOPLAYER_WORD_INLINE W nextLanes() {
    const W w = PixelLanes<W>::load(p);
    p += PixelLanes<W>::kCount;
    return w;
  }
#if DEMOPLAYER_HAVE_WORD4
  Word4 next4(Word4) {
    Word4 w = Word4::load(p);
    p += 4;
    return w;
  }
#endif
};

struct ColorSource {
  uint32_t color;
  bool readsEarlierWrites(const uint32_t*, int) const { return false; }
  uint32_t next(uint32_t) const { return color; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W nextLanes() const {
    return PixelLanes<W>::splat(color);
  }
#if DEMOPLAYER_HAVE_WORD4
  Word4 next4(Word4) const { return Word4::splat(color); }
#endif
};

struct PaletteSource {
  static constexpr bool kGathers = true;
  const uint8_t* index;
  const Color32* palette;
  // Index bytes and palettes live apart from 32-bit layers.
  bool readsEarlierWrites(const uint32_t*, int) const { return false; }
  uint32_t next(uint32_t) { return palette[*index++].packed(); }
#if DEMOPLAYER_HAVE_WORD4
  Word4 next4(Word4) {
    Word4 w = Word4::of(palette[index[0]].packed(), palette[index[1]].packed(), palette[index[2]].packed(),
                        palette[index[3]].packed());
    index += 4;
    return w;
  }
#endif
};

// Nearest-pixel samples along one source row: x is the 16.16 position of the
// next sample. The caller has checked that every sample of the run lies in the
// row, so x never leaves 0 .. 2^32 - 1 and unsigned wrapping of the step is exact.
struct ScaledRowSource {
  static constexpr bool kGathers = true;
  const uint32_t* row;
  uint32_t x;
  uint32_t step;
  // Samples go either way along the row; any sample inside the written run
  // counts.
  bool readsEarlierWrites(const uint32_t* dst, int count) const {
    const uint32_t first = x >> 16, last = (x + static_cast<uint32_t>(count - 1) * step) >> 16;
    const uint32_t low = first < last ? first : last, high = first < last ? last : first;
    return rangesMeet(row + low, pixelBytes(static_cast<int>(high - low) + 1), dst, pixelBytes(count));
  }
  uint32_t next(uint32_t) {
    uint32_t s = row[x >> 16];
    x += step;
    return s;
  }
  // The samples of as many pixels as W holds: the eight of a Word8 in one
  // gather (where the AVX2 assembly is built), others read one by one.
  template <class W>
  DEMOPLAYER_WORD_INLINE W nextLanes() {
    W w;
#if DEMOPLAYER_WORD8_ASM
    if constexpr (std::is_same_v<W, Word8>) {
      const Word8::Lanes positions = Word8::Lanes{0, 1, 2, 3, 4, 5, 6, 7} * step + x;
      w = PixelLanes<Word8>::gatherAt(row, Word8{positions >> 16});
    } else
#endif
    {
      w = PixelLanes<W>::build([&](int lane) { return row[(x + static_cast<uint32_t>(lane) * step) >> 16]; });
    }
    x += static_cast<uint32_t>(PixelLanes<W>::kCount) * step;
    return w;
  }
#if DEMOPLAYER_HAVE_WORD4
  Word4 next4(Word4) {
    uint32_t a = row[x >> 16];
    uint32_t b = row[(x + step) >> 16];
    uint32_t c = row[(x + 2 * step) >> 16];
    uint32_t d = row[(x + 3 * step) >> 16];
    x += 4 * step;
    return Word4::of(a, b, c, d);
  }
#endif
};

// Per-channel lookup in a 256 x 256 byte table: each colour channel of the
// result is table[channel of the destination * 256 + channel of x]; the
// result keeps the alpha byte of x. Indices are formed from the table's start
// and never exceed 65535.
inline uint32_t lookupChannels(uint32_t destination, uint32_t x, const uint8_t* table) {
  uint32_t blue = table[((destination & 0xFF) << 8) | (x & 0xFF)];
  uint32_t green = table[(destination & 0xFF00) | ((x >> 8) & 0xFF)];
  uint32_t red = table[((destination >> 8) & 0xFF00) | ((x >> 16) & 0xFF)];
  return (x & 0xFF000000u) | (red << 16) | (green << 8) | blue;
}

template <class Inner>
struct LookupSource {
  Inner inner;
  const uint8_t* table;
  bool readsEarlierWrites(const uint32_t* dst, int count) const { return inner.readsEarlierWrites(dst, count); }
  uint32_t next(uint32_t destination) { return lookupChannels(destination, inner.next(destination), table); }
#if DEMOPLAYER_HAVE_WORD4
  Word4 next4(Word4 destination) {
    alignas(16) uint32_t d[4], x[4];
    destination.store(d);
    inner.next4(destination).store(x);
    return Word4::of(lookupChannels(d[0], x[0], table), lookupChannels(d[1], x[1], table),
                     lookupChannels(d[2], x[2], table), lookupChannels(d[3], x[3], table));
  }
#endif
};

// Sources whose words are read one by one from scattered places.
template <class Source>
constexpr bool kGathers = requires { Source::kGathers; };

#if DEMOPLAYER_HAVE_WORD8
// Sources that give eight words at once (a scaled row gathers its eight
// samples).
template <class Source>
constexpr bool kStreams = requires(Source source) { source.template nextLanes<Word8>(); };

// Whole blocks of eight pixels in AVX2; returns the pixels done. The source
// is stepped as a local copy, so that the pixel stores, which might alias
// the caller's, leave its position in a register.
template <int k, bool keyed, class Source>
__attribute__((target("avx2"), flatten)) int runBlocksAvx2(uint32_t* dst, int count, Source& source) {
  using Lanes = PixelLanes<Word8>;
  Source local = source;
  int i = 0;
  for (; i + Lanes::kCount <= count; i += Lanes::kCount) {
    const Word8 d = Lanes::load(dst + i);
    const Word8 s = local.template nextLanes<Word8>();
    Word8 result = renderOpFormula<k>(s, d);
    if constexpr (keyed) result = select(zeroLanes(s), d, result);
    Lanes::store(dst + i, result);
  }
  source = local;
  return i;
}
#endif

// Pixels from..count - 1 one by one, in order, with the formula inlined.
template <int k, bool keyed, class Source>
void runInOrder(uint32_t* dst, int from, int count, Source& source) {
  for (int i = from; i < count; ++i) {
    uint32_t d = dst[i];
    uint32_t s = source.next(d);
    dst[i] = keyed && s == 0 ? d : renderOpFormula<k>(s, d);
  }
}

// dst[i] = op_k(S_i, dst[i]) for count pixels; with keyed, a source word 0
// leaves the destination.
template <int k, bool keyed, class Source>
void runFast(uint32_t* dst, int count, Source source) {
  if constexpr (k == 0) {
    return;  // keep: the destination stays as it is
  } else if (source.readsEarlierWrites(dst, count)) {
    runInOrder<k, keyed>(dst, 0, count, source);
  } else if constexpr (k == kRenderCopy && !keyed && kGathers<Source>) {
    // A copy of gathered words: four loads, then four stores, so no store
    // makes the compiler reload the source position.
    int i = 0;
    for (; i + 4 <= count; i += 4) {
      uint32_t a = source.next(0), b = source.next(0), c = source.next(0), d = source.next(0);
      dst[i] = a;
      dst[i + 1] = b;
      dst[i + 2] = c;
      dst[i + 3] = d;
    }
    for (; i < count; ++i) dst[i] = source.next(0);
  } else {
    int i = 0;
#if DEMOPLAYER_HAVE_WORD8
    if constexpr (kStreams<Source>)
      if (avx2PixelPath()) i = runBlocksAvx2<k, keyed>(dst, count, source);
#endif
#if DEMOPLAYER_HAVE_WORD4
    for (; i + 4 <= count; i += 4) {
      Word4 d = Word4::load(dst + i);
      Word4 s = source.next4(d);
      Word4 result = renderOpFormula<k>(s, d);
      if constexpr (keyed) result = select(zeroLanes(s), d, result);
      result.store(dst + i);
    }
#endif
    runInOrder<k, keyed>(dst, i, count, source);
  }
}

// The definition: one call of the render table per pixel.
template <int k, bool keyed, class Source>
void runReference(uint32_t* dst, int count, Source source) {
  RenderOp op = renderOpTable[k];
  for (int i = 0; i < count; ++i) {
    uint32_t s = source.next(dst[i]);
    if (keyed && s == 0) continue;
    dst[i] = op(s, dst[i]);
  }
}

template <bool keyed, class Source>
using RunFn = void (*)(uint32_t* dst, int count, Source source);

template <bool keyed, class Source, size_t... k>
constexpr std::array<RunFn<keyed, Source>, kRenderOpCount> fastRuns(std::index_sequence<k...>) {
  return {&runFast<static_cast<int>(k), keyed, Source>...};
}

template <bool keyed, class Source, size_t... k>
constexpr std::array<RunFn<keyed, Source>, kRenderOpCount> referenceRuns(std::index_sequence<k...>) {
  return {&runReference<static_cast<int>(k), keyed, Source>...};
}

// The run for operation `render` (0..35, checked by the caller) on the
// current pixel path.
template <bool keyed, class Source>
RunFn<keyed, Source> runFor(int render) {
  static constexpr auto kFast = fastRuns<keyed, Source>(std::make_index_sequence<kRenderOpCount>());
  static constexpr auto kReference = referenceRuns<keyed, Source>(std::make_index_sequence<kRenderOpCount>());
  return referencePixelPath() ? kReference[render] : kFast[render];
}

// One run over count pixels when render names an operation; nothing otherwise.
template <class Source>
void runOp(uint32_t* dst, int count, int render, Source source) {
  if (count <= 0 || !isRenderOp(render)) return;
  runFor<false, Source>(render)(dst, count, source);
}

}  // namespace opruns
