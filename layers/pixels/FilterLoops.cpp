#include "layers/pixels/FilterLoops.h"

#include <algorithm>
#include <array>

#include "layers/pixels/AlphaRuns.h"
#include "layers/pixels/LevelBlend.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/PixelWord8.h"
#include "layers/pixels/RenderOpFormulas.h"
#include "layers/pixels/RenderOps.h"

#if DEMOPLAYER_HAVE_WORD8
#include <immintrin.h>
#endif

namespace {
template <class W>
DEMOPLAYER_WORD_INLINE W averageOfFour(const W& up, const W& left, const W& right, const W& down) {
  return shiftRight<2>((up & 0xFCFCFCu) + (left & 0xFCFCFCu) + (right & 0xFCFCFCu) + (down & 0xFCFCFCu));
}

// The interior walk of the four-neighbour smoothing of pixels and of bytes.
template <class T, class PixelFn>
void smoothInterior(T* target, const T* source, int width, int height, PixelFn smoothPixel) {
  for (int y = 1; y < height - 1; ++y)
    for (int x = 1; x < width - 1; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      smoothPixel(target + i, source + i, width);
    }
}

void smoothLayer4Reference(uint32_t* target, const uint32_t* source, int width, int height) {
  smoothInterior(target, source, width, height, smoothPixel4);
}

// One row's pixels from column `x` in whole blocks of W; returns where the
// blocks end (the caller finishes the row pixel by pixel).
template <class W>
DEMOPLAYER_WORD_INLINE int smoothRowBlocks(uint32_t* target, const uint32_t* source, int width, size_t row, int x) {
  using Lanes = PixelLanes<W>;
  for (; x + Lanes::kCount <= width - 1; x += Lanes::kCount) {
    const uint32_t* p = source + row + x;
    Lanes::store(target + row + x,
                 averageOfFour(Lanes::load(p - width), Lanes::load(p - 1), Lanes::load(p + 1), Lanes::load(p + width)));
  }
  return x;
}

#if DEMOPLAYER_HAVE_WORD8
__attribute__((target("avx2"), flatten)) int smoothRowBlocksAvx2(uint32_t* target, const uint32_t* source, int width,
                                                                  size_t row) {
  return smoothRowBlocks<Word8>(target, source, width, row, 1);
}
#endif

void smoothLayer4Fast(uint32_t* target, const uint32_t* source, int width, int height) {
#if DEMOPLAYER_HAVE_WORD8
  const bool avx2 = avx2PixelPath();
#endif
  for (int y = 1; y < height - 1; ++y) {
    const size_t row = static_cast<size_t>(y) * width;
    int x = 1;
#if DEMOPLAYER_HAVE_WORD8
    if (avx2) x = smoothRowBlocksAvx2(target, source, width, row);
#endif
#if DEMOPLAYER_HAVE_WORD4
    x = smoothRowBlocks<Word4>(target, source, width, row, x);
#endif
    for (; x < width - 1; ++x) smoothPixel4(target + row + x, source + row + x, width);
  }
}

void antialiasRowsReference(uint32_t* target, const uint32_t* source, int width, int rows) {
  for (int y = 1; y < rows - 1; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      const uint32_t* p = source + i;
      if (isEdgePixel(p[-1], p[1], p[-width], p[width]))
        smoothPixel4(target + i, p, width);
      else
        target[i] = *p;
    }
}

#if DEMOPLAYER_HAVE_WORD4
// All ones in the lanes whose pixels match (no colour channel apart by more than 25).
inline __m128i matchLanes(__m128i a, __m128i b) {
  const __m128i apart = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
  const __m128i beyond = _mm_and_si128(_mm_subs_epu8(apart, _mm_set1_epi8(25)), _mm_set1_epi32(0x00FFFFFF));
  return _mm_cmpeq_epi32(beyond, _mm_setzero_si128());
}
#endif

void antialiasRowsFast(uint32_t* target, const uint32_t* source, int width, int rows) {
  for (int y = 1; y < rows - 1; ++y) {
    const size_t row = static_cast<size_t>(y) * width;
    int x = 0;
#if DEMOPLAYER_HAVE_WORD4
    for (; x + 4 <= width; x += 4) {
      const uint32_t* p = source + row + x;
      const Word4 up = Word4::load(p - width), left = Word4::load(p - 1), right = Word4::load(p + 1),
                  down = Word4::load(p + width);
      const __m128i lu = matchLanes(left.v, up.v), ld = matchLanes(left.v, down.v);
      const __m128i ru = matchLanes(right.v, up.v), rd = matchLanes(right.v, down.v);
      const __m128i lr = matchLanes(left.v, right.v);
      // a && (!b || !lr) for each of the four pairs, as masks.
      auto term = [&](__m128i a, __m128i b) { return _mm_andnot_si128(_mm_and_si128(b, lr), a); };
      const Word4 edge = {_mm_or_si128(_mm_or_si128(term(lu, ld), term(ld, lu)), _mm_or_si128(term(ru, rd), term(rd, ru)))};
      select(edge, averageOfFour(up, left, right, down), Word4::load(p)).store(target + row + x);
    }
#endif
    for (; x < width; ++x) {
      const uint32_t* p = source + row + x;
      if (isEdgePixel(p[-1], p[1], p[-width], p[width]))
        smoothPixel4(target + row + x, p, width);
      else
        target[row + x] = *p;
    }
  }
}

// The pattern loops: per call, a table by pattern byte says what each pixel
// does; the fast path reads four entries per step and never branches.
struct PatternChoice {
  std::array<uint32_t, 256> takeSource{};  // all ones: the source (or the band's base is the source)
  std::array<uint32_t, 256> inBand{};      // all ones: add the glow to the base
  std::array<uint32_t, 256> word{};        // the glow word of the band
};

#if DEMOPLAYER_HAVE_WORD8
// The alphas of patternTransitionAlpha, 32 pattern bytes at a time (the
// SSE2 steps below, twice as wide); returns where the whole steps end.
__attribute__((target("avx2"))) int patternAlphasAvx2(uint8_t* alphas, const uint8_t* pattern, int n, uint8_t below) {
  const __m256i top = _mm256_set1_epi8(static_cast<char>(below)), copyLevel = _mm256_set1_epi8(32);
  int x = 0;
  for (; x + 32 <= n; x += 32) {
    __m256i a = _mm256_min_epu8(_mm256_subs_epu8(top, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern + x))),
                                copyLevel);
    a = _mm256_adds_epu8(a, a);
    a = _mm256_adds_epu8(a, a);
    a = _mm256_adds_epu8(a, a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(alphas + x), a);
  }
  return x;
}
#endif

template <class PixelFn, class FastFn>
void walkPattern(const PatternWalk& walk, PixelFn pixel, FastFn fast) {
  const bool reference = referencePixelPath();
  for (int y = 0; y < walk.rows; ++y) {
    uint32_t* dst = walk.target + static_cast<size_t>(y) * walk.targetPitch;
    const uint32_t* src = walk.source + static_cast<size_t>(y) * walk.sourcePitch;
    const uint8_t* pat = walk.pattern + static_cast<size_t>(y) * walk.width;
    int x = 0;
#if DEMOPLAYER_HAVE_WORD4
    if (!reference)
      for (; x + 4 <= walk.width; x += 4) fast(dst + x, src + x, pat + x);
#endif
    for (; x < walk.width; ++x) pixel(dst[x], src[x], pat[x]);
  }
}

#if DEMOPLAYER_HAVE_WORD4
inline Word4 tableLanes(const std::array<uint32_t, 256>& table, const uint8_t* pattern) {
  return Word4::of(table[pattern[0]], table[pattern[1]], table[pattern[2]], table[pattern[3]]);
}
#endif
}  // namespace

void smoothLayer4(uint32_t* target, const uint32_t* source, int width, int height) {
  if (width < 3 || height < 3) return;
  if (referencePixelPath() || target == source)
    smoothLayer4Reference(target, source, width, height);
  else
    smoothLayer4Fast(target, source, width, height);
}

void smooth8(uint8_t* target, const uint8_t* source, int width, int height) {
  if (width >= 3 && height >= 3) smoothInterior(target, source, width, height, smoothPixel8);
}

void antialiasRows(uint32_t* target, const uint32_t* source, int width, int rows) {
  if (referencePixelPath() || target == source)
    antialiasRowsReference(target, source, width, rows);
  else
    antialiasRowsFast(target, source, width, rows);
}

void patternTransitionBool(const PatternWalk& walk, int threshold) {
  PatternChoice choice;
  for (int p = 0; p < 256; ++p) choice.takeSource[p] = p <= threshold ? 0xFFFFFFFFu : 0u;
  walkPattern(
      walk,
      [&](uint32_t& dst, uint32_t src, uint8_t p) {
        if (p <= threshold) dst = src;
      },
      [&](uint32_t* dst, const uint32_t* src, const uint8_t* pat) {
#if DEMOPLAYER_HAVE_WORD4
        select(tableLanes(choice.takeSource, pat), Word4::load(src), Word4::load(dst)).store(dst);
#endif
      });
}

void patternTransitionAdd(const PatternWalk& walk, int threshold, int radius, const Color32* glow) {
  PatternChoice choice;
  for (int p = 0; p < 256; ++p) {
    const bool band = p >= threshold - radius && p <= threshold + radius;
    choice.inBand[p] = band ? 0xFFFFFFFFu : 0u;
    // As the reference tests: above the band first (a negative radius leaves no band).
    const bool source = p > threshold + radius ? false : band ? p < threshold : p < threshold - radius;
    choice.takeSource[p] = source ? 0xFFFFFFFFu : 0u;
    choice.word[p] = band ? glow[128 + p - threshold].packed() : 0u;
  }
  walkPattern(
      walk,
      [&](uint32_t& dst, uint32_t src, uint8_t p) {
        if (p > threshold + radius) return;
        if (p < threshold - radius) {
          dst = src;
          return;
        }
        const uint32_t base = p < threshold ? src : dst;
        dst = renderOpFormula<33>(base, glow[128 + p - threshold].packed());
      },
      [&](uint32_t* dst, const uint32_t* src, const uint8_t* pat) {
#if DEMOPLAYER_HAVE_WORD4
        const Word4 base = select(tableLanes(choice.takeSource, pat), Word4::load(src), Word4::load(dst));
        const Word4 added = renderOpFormula<33>(base, tableLanes(choice.word, pat));
        select(tableLanes(choice.inBand, pat), added, base).store(dst);
#endif
      });
}

void patternTransitionAlpha(const PatternWalk& walk, int threshold) {
  if (referencePixelPath()) {
    walkPattern(walk, [&](uint32_t& dst, uint32_t src, uint8_t p) {
      if (p > threshold) return;
      if (p < threshold - 32) {
        dst = src;
        return;
      }
      dst = levelOpTable[p - (threshold - 32)](src, dst);
    }, [](uint32_t*, const uint32_t*, const uint8_t*) {});
    return;
  }
  // Pattern byte p blends at level clamp(threshold - p, 0, 32) (0 keeps, 32
  // copies): the alpha-map blend of alphas min(8 * level, 255), whose levels
  // (a + 7) >> 3 are those levels. The alphas of a piece of row are made on
  // the stack, then the piece runs through the alpha-map loop.
  // Rows that lie end to end in all three buffers are one long row.
  constexpr int kPiece = 4096;
  uint8_t alphas[kPiece];
  const auto below = static_cast<uint8_t>(std::clamp(threshold, 0, 255));
  const bool byteThreshold = threshold <= 255;  // a negative one keeps every pixel, as 0 does
#if DEMOPLAYER_HAVE_WORD8
  const bool avx2 = avx2PixelPath();
#endif
  const bool endToEnd = walk.targetPitch == walk.width && walk.sourcePitch == walk.width;
  const int64_t width = endToEnd ? static_cast<int64_t>(walk.width) * std::max(walk.rows, 0) : walk.width;
  const int rows = endToEnd ? 1 : walk.rows;
  for (int y = 0; y < rows; ++y) {
    uint32_t* dst = walk.target + static_cast<size_t>(y) * walk.targetPitch;
    const uint32_t* src = walk.source + static_cast<size_t>(y) * walk.sourcePitch;
    const uint8_t* pat = walk.pattern + static_cast<size_t>(y) * walk.width;
    for (int64_t from = 0; from < width; from += kPiece) {
      const int n = static_cast<int>(std::min<int64_t>(kPiece, width - from));
      int x = 0;
#if DEMOPLAYER_HAVE_WORD8
      if (byteThreshold && avx2) x = patternAlphasAvx2(alphas, pat + from, n, below);
#endif
#if DEMOPLAYER_HAVE_WORD4
      const __m128i top = _mm_set1_epi8(static_cast<char>(below)), copyLevel = _mm_set1_epi8(32);
      for (; byteThreshold && x + 16 <= n; x += 16) {
        // threshold - p, 0 when p is above; at most 32; then 8 times, 255 at most.
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pat + from + x));
        __m128i a = _mm_min_epu8(_mm_subs_epu8(top, p), copyLevel);
        a = _mm_adds_epu8(a, a);
        a = _mm_adds_epu8(a, a);
        a = _mm_adds_epu8(a, a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alphas + x), a);
      }
#endif
      for (; x < n; ++x) {
        const int level = std::clamp(threshold - pat[from + x], 0, 32);
        alphas[x] = static_cast<uint8_t>(std::min(8 * level, 255));
      }
      alpharuns::alphaRunFast(dst + from, n, alpharuns::SpanPixels{src + from}, alpharuns::MapAlphas{alphas});
    }
  }
}
