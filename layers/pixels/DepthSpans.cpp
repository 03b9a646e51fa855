#include "layers/pixels/DepthSpans.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "layers/pixels/AlphaRuns.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/RenderOps.h"

namespace {
constexpr uint32_t kFogKeepBits = 0x00FF0000;

uint32_t fogLevelIndex(uint32_t z) { return (z >> 11) & 31; }

// The fog as the alpha of the shared level blend: level 32 - j is the alpha
// 8 * (32 - j) - 7 (AlphaRuns.h maps alpha a to level (a + 7) >> 3), and a
// kept pixel is alpha 0.
struct FogAlphas {
  const uint32_t* depth;
  uint32_t at(int i) const {
    const uint32_t z = depth[i];
    return (z & kFogKeepBits) ? 0 : 8 * (32 - fogLevelIndex(z)) - 7;
  }
  template <class W>
  DEMOPLAYER_WORD_INLINE W lanes(int i) const {
    if constexpr (std::is_same_v<W, uint32_t>) {
      return at(i);
    } else {
      using Lanes = PixelLanes<W>;
      const W z = Lanes::load(depth + i);
      const W alpha = shiftLeft<3>(Lanes::splat(32) - (shiftRight<11>(z) & 31u)) - Lanes::splat(7);
      return alpha & zeroLanes(z & kFogKeepBits);
    }
  }
};

// Pixels of the fog's own colour. When every fog level leaves that colour as
// it is (fogLeavesItsColour), such a pixel stays whatever its depth, so the
// fast path steps over blocks of them without reading their depth and fogs
// only the stretches between them.
constexpr int kFogBlock = 8;  // the pixels a fog-coloured block holds
#if DEMOPLAYER_HAVE_WORD4
using FogScanWord = Word4;
#else
using FogScanWord = uint32_t;
#endif

bool fogBlockAt(const uint32_t* p, const FogScanWord& fogLanes) {
  using Lanes = PixelLanes<FogScanWord>;
  FogScanWord differ = Lanes::load(p) ^ fogLanes;
  for (int k = Lanes::kCount; k < kFogBlock; k += Lanes::kCount) differ = differ | (Lanes::load(p + k) ^ fogLanes);
  return allLanesZero(differ);
}

// The fast fog where pixels of the fog's colour stay: the frame in blocks of
// kFogBlock from the first pixel at a 32-byte boundary on, each stretch
// between fog-coloured blocks (and the pixels before the first block and
// after the last) fogged by the blend loop, which so starts its stretches on
// the boundary its eight-pixel blocks want.
void fogAroundItsColour(uint32_t* pixels, const uint32_t* depth, int count, uint32_t fog) {
  auto fogStretch = [&](int from, int to) {
    alpharuns::alphaRunFast(pixels + from, to - from, alpharuns::SpanColor{fog}, FogAlphas{depth + from});
  };
  const FogScanWord fogLanes = PixelLanes<FogScanWord>::splat(fog);
  const auto misaligned = static_cast<int>(reinterpret_cast<uintptr_t>(pixels) & 31);
  const int head = std::min(count, misaligned == 0 ? 0 : (32 - misaligned) / 4);
  int stretch = 0;  // where the pixels still to fog start
  for (int b = head; b + kFogBlock <= count;) {
    if (!fogBlockAt(pixels + b, fogLanes)) {
      b += kFogBlock;
      continue;
    }
    if (stretch < b) fogStretch(stretch, b);
    do b += kFogBlock;
    while (b + kFogBlock <= count && fogBlockAt(pixels + b, fogLanes));
    stretch = b;
  }
  if (stretch < count) fogStretch(stretch, count);
}

#if DEMOPLAYER_HAVE_WORD16
// The fog in one AVX-512 pass over blocks of sixteen pixels from `from`:
// with `skipFogColour` (fogLeavesItsColour) a block all of the fog's colour
// is stepped over without reading its depth; every other block blends all
// sixteen pixels by their levels in one branch-free body, as a block of
// mixed levels does in alphaRunFast, unless all are kept (level 0). Returns
// where the blocks end.
__attribute__((target(DEMOPLAYER_AVX512_TARGET), flatten, aligned(64))) int fogBlocksAvx512(
    uint32_t* pixels, const uint32_t* depth, int from, int count, uint32_t fog, bool skipFogColour) {
  using Lanes = PixelLanes<Word16>;
  const Word16 fogLanes = Lanes::splat(fog);
  const FogAlphas alphas{depth};
  int i = from;
  for (; i + 16 <= count; i += 16) {
    const Word16 pixel = Lanes::load(pixels + i);
    if (skipFogColour && allLanesZero(pixel ^ fogLanes)) continue;
    const Word16 levels = alpharuns::levelsOf(alphas.lanes<Word16>(i));
    if (allLanesZero(levels)) continue;  // all nearer than the fog reaches
    Lanes::store(pixels + i, levelBlendByLevel(fogLanes, pixel, levels));
  }
  return i;
}
#endif

uint8_t alphamapByte(uint32_t z) { return (z & 0x00F00000) ? 255 : static_cast<uint8_t>(z >> 12); }
}  // namespace

bool fogLeavesItsColour(uint32_t fog) {
  for (const RenderOp level : levelOpTable)
    if (level(fog, fog) != fog) return false;
  return true;
}

void fogSpanReference(uint32_t* pixels, const uint32_t* depth, int count, uint32_t fog) {
  for (int i = 0; i < count; ++i) {
    const uint32_t z = depth[i];
    if (z & kFogKeepBits) continue;
    pixels[i] = levelOpTable[fogLevelIndex(z)](fog, pixels[i]);
  }
}

void fogSpan(uint32_t* pixels, const uint32_t* depth, int count, uint32_t fog) {
  if (count <= 0) return;
  if (referencePixelPath()) {
    fogSpanReference(pixels, depth, count, fog);
    return;
  }
  const bool skipFogColour = fogLeavesItsColour(fog);
#if DEMOPLAYER_HAVE_WORD16
  if (avx512PixelPath()) {
    // The pixels before the first 64-byte boundary, the blocks, the last pixels.
    const auto misaligned = static_cast<int>(reinterpret_cast<uintptr_t>(pixels) & 63);
    const int head = std::min(count, misaligned == 0 ? 0 : (64 - misaligned) / 4);
    alpharuns::alphaRunFast(pixels, head, alpharuns::SpanColor{fog}, FogAlphas{depth});
    const int done = fogBlocksAvx512(pixels, depth, head, count, fog, skipFogColour);
    alpharuns::alphaRunFast(pixels + done, count - done, alpharuns::SpanColor{fog}, FogAlphas{depth + done});
    return;
  }
#endif
  if (!skipFogColour) {
    alpharuns::alphaRunFast(pixels, count, alpharuns::SpanColor{fog}, FogAlphas{depth});
    return;
  }
  fogAroundItsColour(pixels, depth, count, fog);
}

void zbufferToAlphamapSpanReference(uint8_t* alphas, const uint32_t* depth, int count) {
  for (int i = 0; i < count; ++i) alphas[i] = alphamapByte(depth[i]);
}

void zbufferToAlphamapSpan(uint8_t* alphas, const uint32_t* depth, int count) {
  if (count <= 0) return;
  if (referencePixelPath()) {
    zbufferToAlphamapSpanReference(alphas, depth, count);
    return;
  }
  int i = 0;
#if DEMOPLAYER_HAVE_WORD4
  // Eight words a step: bits 12..19 of each, 255 where bits 20..23 are set,
  // packed to bytes with unsigned saturation (the values already fit).
  const __m128i nearBits = _mm_set1_epi32(0x00F00000);
  const __m128i low8 = _mm_set1_epi32(0xFF);
  const __m128i zero = _mm_setzero_si128();
  auto convert = [&](__m128i z) {
    const __m128i isNear = _mm_cmpeq_epi32(_mm_and_si128(z, nearBits), zero);  // all ones where far
    const __m128i value = _mm_and_si128(_mm_srli_epi32(z, 12), low8);
    return _mm_or_si128(_mm_and_si128(isNear, value), _mm_andnot_si128(isNear, low8));
  };
  for (; i + 8 <= count; i += 8) {
    const __m128i a = convert(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i)));
    const __m128i b = convert(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i + 4)));
    const __m128i words16 = _mm_packs_epi32(a, b);  // 0..255 fits signed 16 bits
    _mm_storel_epi64(reinterpret_cast<__m128i*>(alphas + i), _mm_packus_epi16(words16, words16));
  }
#endif
  // Two bytes a step, then the last one alone.
  for (; i + 2 <= count; i += 2) {
    alphas[i] = alphamapByte(depth[i]);
    alphas[i + 1] = alphamapByte(depth[i + 1]);
  }
  if (i < count) alphas[i] = alphamapByte(depth[i]);
}
