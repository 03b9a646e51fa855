#pragma once
// The one loop behind every blend with a level per pixel: the alpha spans of
// RenderSpans.h and the scaled alpha blits of Blits.h. Pixel i of a run is
// combined by alphaOpTable[a], a its alpha 0..255: render operation
// (a + 7) >> 3, so alpha 0 keeps the pixel and 249..255 copy.
//
// The fast loop walks a run in blocks of as many pixels as a word holds
// (sixteen with AVX-512, eight with AVX2, four with SSE2, then one): a block
// that is all transparent costs nothing, an all-opaque one one store, a
// block that starts a stretch of one other level at least kMinLevelRun long
// hands the stretch to that operation's own loop (OpRuns.h; the stretch's
// end is found 16 or 32 map bytes, or four pixels, at a time), and any other
// block, whose levels may change at every pixel, goes through levelBlend
// with each pixel's factor word (levelBlendByLevel with each pixel's level
// in sixteen-pixel blocks), branch-free. The levels of four blocks are
// tested at once: when they are not all one, the four blend (one test per
// 64, 32 or 16 pixels where levels change at every pixel), or, when every
// level among them keeps or copies, are kept or copied pixel by pixel by a
// select. The AVX2 blend reads its eight factor words with one load each (a
// gather measured slower on Skylake's cores and on AMD's); a long run
// through a remap table first looks up the factor word of every map byte
// once. The reference takes the table for every pixel.
//
// A Source gives the source words: at(i) is pixel i's word, lanes<W>(i) the
// words of pixels i.. as a word, runFrom(i) an OpRuns Source from pixel i on.
// A run whose source reads what the run writes earlier (a layer blended
// onto itself, shifted ahead) goes pixel by pixel in order, alphas read as
// each pixel comes.
// Alphas give the alphas, 0..255, through at(i) and lanes<W>(i).
//
// Internal to layers/: the callers have checked counts and that every read
// lies inside its buffer.
#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "layers/pixels/LevelBlend.h"
#include "layers/pixels/OpRuns.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord16.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/PixelWord8.h"
#include "layers/pixels/RenderOps.h"

namespace alpharuns {
constexpr int kMinLevelRun = 8;
constexpr int kTestedBlocks = 4;  // blocks whose levels are tested together
constexpr int kKeepLevel = 0;
constexpr int kCopyLevel = 32;

inline int alphaLevel(uint32_t alpha) { return static_cast<int>((alpha + 7) >> 3); }

struct SpanPixels {
  const uint32_t* src;
  uint32_t at(int i) const { return src[i]; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    return PixelLanes<W>::load(src + i);
  }
  bool readsEarlierWrites(const uint32_t* dst, int count) const { return runFrom(0).readsEarlierWrites(dst, count); }
  opruns::PixelSource runFrom(int i) const { return {src + i}; }
};

struct SpanColor {
  uint32_t color;
  uint32_t at(int) const { return color; }
  bool readsEarlierWrites(const uint32_t*, int) const { return false; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int) const {
    return PixelLanes<W>::splat(color);
  }
  opruns::ColorSource runFrom(int) const { return {color}; }
};

// Nearest-pixel samples along one row of pixels or of map bytes: pixel i
// takes row[(x + i * step) >> 16], in the unsigned wrapping arithmetic of
// opruns::ScaledRowSource (the caller has checked that every sample lies in
// the row).
template <class Element>
struct ScaledSamples {
  const Element* row;
  uint32_t x;
  uint32_t step;
  uint32_t at(int i) const { return row[(x + static_cast<uint32_t>(i) * step) >> 16]; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    return PixelLanes<W>::build([&](int lane) { return at(i + lane); });
  }
  opruns::ScaledRowSource runFrom(int i) const
    requires std::same_as<Element, uint32_t>
  {
    return {row, x + static_cast<uint32_t>(i) * step, step};
  }
  bool readsEarlierWrites(const uint32_t* dst, int count) const
    requires std::same_as<Element, uint32_t>
  {
    return runFrom(0).readsEarlierWrites(dst, count);
  }
};

// The alpha bytes of a Source's own words.
template <class Source>
struct SourceAlphas {
  Source source;
  uint32_t at(int i) const { return source.at(i) >> 24; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    return shiftRight<24>(source.template lanes<W>(i));
  }
};

#if DEMOPLAYER_HAVE_WORD4
// The index of the first byte of the 16 at p for which `same` (a byte
// compare giving all ones where the byte belongs) does not hold, or 16.
template <class Same>
inline int firstOtherByte(const uint8_t* p, Same same) {
  const int match = _mm_movemask_epi8(same(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  return match == 0xFFFF ? 16 : __builtin_ctz(~static_cast<unsigned>(match));
}

// From i on, while whole 32-byte groups of p all pass `same`, 32 bytes per
// step, then 16; returns where the bytes that pass end, or the first
// position whose group of 16 would pass the end of the run.
template <class Same>
inline int sameBytesEnd(const uint8_t* p, int i, int count, Same same) {
  for (; i + 32 <= count; i += 32) {
    const __m128i both = _mm_and_si128(same(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))),
                                       same(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16))));
    if (_mm_movemask_epi8(both) != 0xFFFF) break;
  }
  for (; i + 16 <= count; i += 16) {
    const int other = firstOtherByte(p + i, same);
    if (other < 16) return i + other;
  }
  return i;
}
#endif

// The map bytes themselves. The end of a stretch of one level is found 32
// bytes at a time: level k (1..31) is the alphas 8k - 7 .. 8k, so a byte
// belongs when (byte - (8k - 7)) mod 256 is at most 7.
struct MapAlphas {
  const uint8_t* map;
  uint32_t at(int i) const { return map[i]; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    return PixelLanes<W>::loadBytes(map + i);
  }
  int levelStretchEnd(int i, int count, int level) const {
    const auto low = static_cast<uint8_t>(8 * level - 7);
#if DEMOPLAYER_HAVE_WORD4
    const __m128i lowBytes = _mm_set1_epi8(static_cast<char>(low));
    const __m128i above7 = _mm_set1_epi8(static_cast<char>(0xF8));
    i = sameBytesEnd(map, i, count, [&](__m128i bytes) {
      return _mm_cmpeq_epi8(_mm_and_si128(_mm_sub_epi8(bytes, lowBytes), above7), _mm_setzero_si128());
    });
#endif
    while (i < count && static_cast<uint8_t>(map[i] - low) <= 7) ++i;
    return i;
  }
};

// The map bytes through a remap table. A stretch of one level is walked as
// stretches of equal map bytes (16 or 32 compared at once), each new byte
// value checked once.
struct RemappedAlphas {
  const uint8_t* map;
  const uint8_t* remap;
  uint32_t at(int i) const { return remap[map[i]]; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    return PixelLanes<W>::build([&](int lane) { return at(i + lane); });
  }
  int levelStretchEnd(int i, int count, int level) const {
    while (i < count && alphaLevel(remap[map[i]]) == level) {
      const uint8_t value = map[i++];
#if DEMOPLAYER_HAVE_WORD4
      const __m128i valueBytes = _mm_set1_epi8(static_cast<char>(value));
      i = sameBytesEnd(map, i, count, [&](__m128i bytes) { return _mm_cmpeq_epi8(bytes, valueBytes); });
#endif
      while (i < count && map[i] == value) ++i;
    }
    return i;
  }
};

// Remapped map bytes with the factor word of every map byte looked up once
// per call (a long run's factors then take one read per pixel, not two),
// and the map bytes themselves as the keys of the block test: equal bytes
// give one level.
struct TabledRemappedAlphas : RemappedAlphas {
  const std::array<uint32_t, 256>* factors;  // (*factors)[m]: kAlphaFactors[remap[m]]
  uint32_t factorAt(int i) const { return (*factors)[map[i]]; }
  template <class W>
  DEMOPLAYER_WORD_INLINE W keyLanes(int i) const {
    return PixelLanes<W>::loadBytes(map + i);
  }
};
// Runs from this long on take the table.
constexpr int kTabledRemapRun = 512;

// The end of the stretch from `i` whose alphas all give `level` (1..31):
// through the Alphas' own search where they have one, else four alphas at a
// time, then one.
template <class Alphas>
int levelStretchEnd(int i, int count, int level, const Alphas& alphas) {
  if constexpr (requires { alphas.levelStretchEnd(i, count, level); }) {
    return alphas.levelStretchEnd(i, count, level);
  } else {
#if DEMOPLAYER_HAVE_WORD4
    const Word4 wanted = Word4::splat(static_cast<uint32_t>(level));
    while (i + 4 <= count &&
           allLanesZero(shiftRight<3>(alphas.template lanes<Word4>(i) + Word4::splat(7)) ^ wanted))
      i += 4;
#endif
    while (i < count && alphaLevel(alphas.at(i)) == level) ++i;
    return i;
  }
}

template <class W>
DEMOPLAYER_WORD_INLINE W levelsOf(const W& alphaLanes) {
  return shiftRight<3>(alphaLanes + PixelLanes<W>::splat(7));
}

// The block of pixels i.. through levelBlend, each pixel with its factor word
// (the eight words of AVX2 with one load each).
template <class W, class Source, class Alphas>
DEMOPLAYER_WORD_INLINE void blendBlock(uint32_t* dst, int i, const Source& source, const Alphas& alphas) {
  using Lanes = PixelLanes<W>;
#if DEMOPLAYER_HAVE_WORD16
  if constexpr (std::same_as<W, Word16>) {
    Lanes::store(dst + i, levelBlendByLevel(source.template lanes<W>(i), Lanes::load(dst + i),
                                            levelsOf(alphas.template lanes<W>(i))));
  } else
#endif
  {
    W factors;
    auto factorOf = [&](int lane) {
      if constexpr (requires { alphas.factorAt(i); })
        return alphas.factorAt(i + lane);
      else
        return kAlphaFactors[alphas.at(i + lane)];
    };
    if constexpr (requires { Lanes::buildByLoads(factorOf); })
      factors = Lanes::buildByLoads(factorOf);
    else
      factors = Lanes::build(factorOf);
    Lanes::store(dst + i, levelBlend(source.template lanes<W>(i), Lanes::load(dst + i), factors));
  }
}

// What the block test compares: the alphas' levels, or the keys of Alphas
// that have them (equal keys, one level).
template <class Alphas>
constexpr bool kKeyedAlphas = requires(const Alphas& alphas) { alphas.template keyLanes<uint32_t>(0); };
template <class W, class Alphas>
DEMOPLAYER_WORD_INLINE W blockKeys(const Alphas& alphas, int i) {
  if constexpr (kKeyedAlphas<Alphas>)
    return alphas.template keyLanes<W>(i);
  else
    return levelsOf(alphas.template lanes<W>(i));
}

// The block of pixels i.. whose levels are all 0 or 32: each pixel kept or
// copied, by a select.
template <class W, class Source>
DEMOPLAYER_WORD_INLINE void keepOrCopyBlock(uint32_t* dst, int i, const Source& source, const W& levels) {
  using Lanes = PixelLanes<W>;
  const W copies = zeroLanes(levels ^ Lanes::splat(kCopyLevel));
  Lanes::store(dst + i, select(copies, source.template lanes<W>(i), Lanes::load(dst + i)));
}

// Blends whole blocks of W from pixel `from`; returns where the blocks end.
// Always inlined into alphaBlocks and into the AVX2 and AVX-512 loops, so that
// even an unoptimised build runs those loops as AVX2 or AVX-512 code.
template <class W, class Source, class Alphas>
DEMOPLAYER_WORD_INLINE int alphaBlocksInline(uint32_t* dst, int from, int count, const Source& source,
                                             const Alphas& alphas) {
  using Lanes = PixelLanes<W>;
  constexpr int kBlock = Lanes::kCount;
  int i = from;
  while (i + kBlock <= count) {
    const W keys = blockKeys<W>(alphas, i);
    const W first = firstLaneEverywhere(keys);
    if constexpr (kBlock > 1) {
      // Blocks of mixed levels come in rows: kTestedBlocks blocks are tested
      // at once, and when their levels are not all one, all of them blend (a
      // block of one level among them blends too, to the same pixels); when
      // every level among them keeps or copies (the two sides of a
      // transition's band), each pixel is kept or copied by a select.
      if (i + kTestedBlocks * kBlock <= count) {
        W later[kTestedBlocks - 1];
        W others = keys ^ first, blended = keys;
        for (int b = 1; b < kTestedBlocks; ++b) {
          later[b - 1] = blockKeys<W>(alphas, i + b * kBlock);
          others = others | (later[b - 1] ^ first);
          blended = blended | later[b - 1];
        }
        if (!allLanesZero(others)) {
          if (!kKeyedAlphas<Alphas> && allLanesZero(blended & static_cast<uint32_t>(kCopyLevel - 1))) {
            keepOrCopyBlock(dst, i, source, keys);
            for (int b = 1; b < kTestedBlocks; ++b) keepOrCopyBlock(dst, i + b * kBlock, source, later[b - 1]);
          } else {
            for (int b = 0; b < kTestedBlocks; ++b) blendBlock<W>(dst, i + b * kBlock, source, alphas);
          }
          i += kTestedBlocks * kBlock;
          continue;
        }
      }
    }
    if (allLanesZero(keys ^ first)) {
      const int level = kKeyedAlphas<Alphas> ? alphaLevel(alphas.at(i)) : static_cast<int>(firstLane(keys));
      if (level == kKeepLevel) {
        i += kBlock;  // transparent: the pixels stay
        continue;
      }
      if (level == kCopyLevel) {
        Lanes::store(dst + i, source.template lanes<W>(i));
        i += kBlock;
        continue;
      }
      const int end = levelStretchEnd(i + kBlock, count, level, alphas);
      if (end - i >= kMinLevelRun) {
        opruns::runFor<false, decltype(source.runFrom(i))>(level)(dst + i, end - i, source.runFrom(i));
        i = end;
        continue;
      }
    }
    blendBlock<W>(dst, i, source, alphas);
    i += kBlock;
  }
  return i;
}

template <class W, class Source, class Alphas>
int alphaBlocks(uint32_t* dst, int from, int count, Source source, Alphas alphas) {
  return alphaBlocksInline<W>(dst, from, count, source, alphas);
}

// Whether a Source's or Alphas' lanes are built one lane at a time (nearest
// samples, remapped bytes) rather than loaded: sixteen such lanes cost more
// than the wider blend saves, and those runs keep to AVX2.
template <class T>
struct BuildsLanes : std::false_type {};
template <class Element>
struct BuildsLanes<ScaledSamples<Element>> : std::true_type {};
template <>
struct BuildsLanes<RemappedAlphas> : std::true_type {};
template <>
struct BuildsLanes<TabledRemappedAlphas> : std::true_type {};
template <class Source>
struct BuildsLanes<SourceAlphas<Source>> : BuildsLanes<Source> {};

#if DEMOPLAYER_HAVE_WORD16
// At a 64-byte boundary, as the placement of such loops moves their speed.
template <class Source, class Alphas>
__attribute__((target(DEMOPLAYER_AVX512_BLEND_TARGET), flatten, aligned(64))) int alphaBlocksAvx512(
    uint32_t* dst, int from, int count, Source source, Alphas alphas) {
  return alphaBlocksInline<Word16>(dst, from, count, source, alphas);
}
#endif

#if DEMOPLAYER_HAVE_WORD8
template <class Source, class Alphas>
__attribute__((target("avx2"), flatten)) int alphaBlocksAvx2(uint32_t* dst, int from, int count, Source source,
                                                              Alphas alphas) {
  return alphaBlocksInline<Word8>(dst, from, count, source, alphas);
}
#endif

// The fast loop over count pixels.
template <class Source, class Alphas>
void alphaRunFast(uint32_t* dst, int count, Source source, Alphas alphas) {
  if (source.readsEarlierWrites(dst, count)) {
    for (int i = 0; i < count; ++i) dst[i] = levelBlend(source.at(i), dst[i], kAlphaFactors[alphas.at(i)]);
    return;
  }
  if constexpr (std::same_as<Alphas, RemappedAlphas>) {
    if (count >= kTabledRemapRun) {
      std::array<uint32_t, 256> factors;
      for (int m = 0; m < 256; ++m) factors[m] = kAlphaFactors[alphas.remap[m]];
      alphaRunFast(dst, count, source, TabledRemappedAlphas{alphas, &factors});
      return;
    }
  }
  int done = 0;
  // The first pixels one by one up to a 64-byte (AVX-512) or 32-byte (AVX2)
  // boundary of dst, so that the wide loads and stores do not straddle cache
  // lines (large buffers from malloc start 16 bytes past one).
  auto alignedStart = [&](int boundary) {
    const auto misaligned = static_cast<int>(reinterpret_cast<uintptr_t>(dst) & static_cast<uintptr_t>(boundary - 1));
    const int head = std::min(count, misaligned == 0 ? 0 : (boundary - misaligned) / 4);
    return alphaBlocks<uint32_t>(dst, 0, head, source, alphas);
  };
  bool started = false;
#if DEMOPLAYER_HAVE_WORD16
  if constexpr (!BuildsLanes<Source>::value && !BuildsLanes<Alphas>::value) {
    if (avx512BlendPixelPath()) {
      done = alphaBlocksAvx512(dst, alignedStart(64), count, source, alphas);
      started = true;
    }
  }
#endif
#if DEMOPLAYER_HAVE_WORD8
  if (avx2PixelPath()) {
    const int start = started ? done : alignedStart(32);
    done = alphaBlocksAvx2(dst, start, count, source, alphas);
  }
#endif
#if DEMOPLAYER_HAVE_WORD4
  done = alphaBlocks<Word4>(dst, done, count, source, alphas);
#endif
  alphaBlocks<uint32_t>(dst, done, count, source, alphas);
}

// The run on the current pixel path.
template <class Source, class Alphas>
void alphaRun(uint32_t* dst, int count, Source source, Alphas alphas) {
  if (referencePixelPath()) {
    for (int i = 0; i < count; ++i) dst[i] = alphaOpTable[alphas.at(i)](source.at(i), dst[i]);
    return;
  }
  alphaRunFast(dst, count, source, alphas);
}
}  // namespace alpharuns
