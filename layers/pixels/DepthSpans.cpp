#include "layers/pixels/DepthSpans.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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
// The fog's blend for one fog colour F, by each pixel's level index j (level
// 32 - j). Every level's formula is a sum of F's terms and the pixel's
// (LevelBlend.h), each channel exact, so it splits into F's share, which is
// the formula at pixel 0, and the pixel's share: its whole word where the
// level takes it plus its masked shifts h1..h5 times the level's factors,
// summed in 16-bit halves (two channels a half; no carry crosses a half, and
// the channels come out exact since each result channel lies in 0..255).
// The tables hold both shares' constants per j for one fogSpan call.
//
// A block whose fogged pixels all have one j takes the pixel's share by
// bytes instead: each channel's share is a sum of its masked shifts hn, and
// for a channel v = 32 h + l (h = v >> 5, l = v & 31) every hn(v) with n <= 5
// is hn(32 h) + hn(l), so the share is share(32 h) + share(l), two lookups in
// one 64-byte table per j, summed with F's share mod 256 (the true sum lies in
// 0..255). The alpha byte looks up entry 0 (its indices are masked to 0),
// which is 0, so it keeps F's share's alpha, and gets the pixel's alpha where
// the level takes the pixel's word (F's alpha is then 0: a level starts from
// one word only).
struct FogBlendTables {
  alignas(64) uint32_t base[32];              // levelOpTable[j](F, 0)
  alignas(64) uint32_t takesPixel[32];        // all ones where level 32 - j takes the pixel's word
  alignas(64) uint32_t factor[levelblend::kTerms][32];  // term n's factor for the pixel, in both halves
  alignas(64) uint8_t shares[32][64];         // [j][l], l < 32: share(l); [j][32 + h], h < 8: share(32 h)
};

// The pixel's shares come from the split level factors of the sixteen-lane
// blend (kLevelLookups, levels 0..31: the high halves are the pixel's);
// j = 0 is level 32, a copy of the fog, which takes nothing of the pixel.
FogBlendTables fogBlendTables(uint32_t fog) {
  using levelblend::kLevelLookups;
  FogBlendTables tables{};
  for (int j = 0; j < 32; ++j) {
    const RenderOp blend = levelOpTable[static_cast<size_t>(j)];
    tables.base[j] = blend(fog, 0);
    // The pixel's share of a channel value v: the level's blue channel over a
    // source of 0 (whose share is 0) and the pixel v.
    for (uint32_t l = 0; l < 32; ++l) tables.shares[j][l] = static_cast<uint8_t>(blend(0, l));
    for (uint32_t h = 0; h < 8; ++h) tables.shares[j][32 + h] = static_cast<uint8_t>(blend(0, 32 * h));
    if (j == 0) continue;
    const int level = 32 - j;
    tables.takesPixel[j] = kLevelLookups.takesDestination[level];
    for (int n = 1; n < levelblend::kTerms; ++n) {
      const uint32_t factor = kLevelLookups.term[n][level] >> 16;
      tables.factor[n][j] = factor | factor << 16;
    }
  }
  return tables;
}

// Lane-wise logical shifts, written with vector extensions (the intrinsic
// draws a false uninitialised-value warning from GCC 12).
template <int n>
__attribute__((target(DEMOPLAYER_AVX512_TARGET), always_inline)) inline __m512i shiftedRight(__m512i a) {
  using Lanes = Word16::Lanes;
  return reinterpret_cast<__m512i>(reinterpret_cast<Lanes>(a) >> n);
}

template <int n>
__attribute__((target(DEMOPLAYER_AVX512_TARGET), always_inline)) inline __m512i pixelTerm(__m512i pixel) {
  return _mm512_and_si512(shiftedRight<n>(pixel), _mm512_set1_epi32(static_cast<int>((0xFFu >> n) * 0x00010101u)));
}

// Byte i of the result is byte index[i] & 63 of `table` (the zero-masked
// form: gcc 12 warns of the plain one's undefined source).
__attribute__((target(DEMOPLAYER_AVX512_TARGET), always_inline)) inline __m512i shareOf(__m512i index, __m512i table) {
  return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, table);
}

// A table of 32 words in two registers, and each lane's entry j.
struct FogTable {
  __m512i low, high;
};
__attribute__((target(DEMOPLAYER_AVX512_TARGET), always_inline)) inline FogTable fogTable(const uint32_t (&values)[32]) {
  return FogTable{_mm512_load_si512(values), _mm512_load_si512(values + 16)};
}
__attribute__((target(DEMOPLAYER_AVX512_TARGET), always_inline)) inline __m512i entryAt(const FogTable& table,
                                                                                         __m512i j) {
  return _mm512_permutex2var_epi32(table.low, j, table.high);
}

// The fog in one AVX-512 pass over blocks of sixteen pixels from `from`:
// with `skipFogColour` (fogLeavesItsColour) a block all of the fog's colour
// is stepped over without reading its depth; in every other block the
// pixels whose depth lets the fog in are blended through the tables and
// stored under a mask: by bytes where they all have one j, else j selecting
// each lane's constants (a two-register permute reads the low five bits of
// z >> 11, which are j). Returns where the blocks end.
__attribute__((target(DEMOPLAYER_AVX512_TARGET), aligned(64))) int fogBlocksAvx512(uint32_t* pixels,
                                                                                 const uint32_t* depth, int from,
                                                                                 int count, uint32_t fog,
                                                                                 bool skipFogColour) {
  const FogBlendTables tables = fogBlendTables(fog);
  const FogTable base = fogTable(tables.base), takesPixel = fogTable(tables.takesPixel);
  const FogTable f1 = fogTable(tables.factor[1]), f2 = fogTable(tables.factor[2]), f3 = fogTable(tables.factor[3]),
                 f4 = fogTable(tables.factor[4]), f5 = fogTable(tables.factor[5]);
  const __m512i fogLanes = _mm512_set1_epi32(static_cast<int>(fog));
  const __m512i keepBits = _mm512_set1_epi32(static_cast<int>(kFogKeepBits));
  const __m512i levelBits = _mm512_set1_epi32(31 << 11);
  // The byte lookups' indices: l in each channel, 32 + h in each channel, 0 in the alpha byte.
  const __m512i lowFive = _mm512_set1_epi32(0x001F1F1F), lowThree = _mm512_set1_epi32(0x00070707),
                highBase = _mm512_set1_epi32(0x00202020);
  int i = from;
  for (; i + 16 <= count; i += 16) {
    // Both streams asked for 16 lines ahead, the depth words only past a block
    // that reads them: over a ground of the fog's colour they are not read,
    // and the blocks that skip them leave their stream's pace uneven.
    _mm_prefetch(reinterpret_cast<const char*>(pixels + i) + 1024, _MM_HINT_T0);
    const __m512i pixel = _mm512_loadu_si512(pixels + i);
    if (skipFogColour && _mm512_cmpneq_epi32_mask(pixel, fogLanes) == 0) continue;
    _mm_prefetch(reinterpret_cast<const char*>(depth + i) + 1024, _MM_HINT_T0);
    const __m512i z = _mm512_loadu_si512(depth + i);
    const __mmask16 fogged = _mm512_testn_epi32_mask(z, keepBits);
    if (fogged == 0) continue;  // all nearer than the fog reaches
    // One j over the fogged pixels: the first one's, compared on bits 11..15.
    const uint32_t firstJ = (depth[i + __builtin_ctz(fogged)] >> 11) & 31;
    if (_mm512_mask_cmpneq_epi32_mask(fogged, _mm512_and_si512(z, levelBits),
                                      _mm512_set1_epi32(static_cast<int>(firstJ << 11))) == 0) {
      const __m512i shares = _mm512_load_si512(tables.shares[firstJ]);
      const __m512i low = _mm512_and_si512(pixel, lowFive);
      const __m512i high = _mm512_ternarylogic_epi32(shiftedRight<5>(pixel), lowThree, highBase, 0xEA);  // (a & b) | c
      __m512i sum = _mm512_add_epi8(_mm512_set1_epi32(static_cast<int>(tables.base[firstJ])), shareOf(low, shares));
      sum = _mm512_add_epi8(sum, shareOf(high, shares));
      const __m512i alpha = _mm512_set1_epi32(static_cast<int>(tables.takesPixel[firstJ] & 0xFF000000u));
      _mm512_mask_storeu_epi32(pixels + i, fogged, _mm512_ternarylogic_epi32(sum, pixel, alpha, 0xF8));  // a | (b & c)
      continue;
    }
    const __m512i j = shiftedRight<11>(z);
    __m512i sum = _mm512_add_epi16(entryAt(base, j), _mm512_and_si512(pixel, entryAt(takesPixel, j)));
    sum = _mm512_add_epi16(sum, _mm512_mullo_epi16(pixelTerm<1>(pixel), entryAt(f1, j)));
    sum = _mm512_add_epi16(sum, _mm512_mullo_epi16(pixelTerm<2>(pixel), entryAt(f2, j)));
    sum = _mm512_add_epi16(sum, _mm512_mullo_epi16(pixelTerm<3>(pixel), entryAt(f3, j)));
    sum = _mm512_add_epi16(sum, _mm512_mullo_epi16(pixelTerm<4>(pixel), entryAt(f4, j)));
    sum = _mm512_add_epi16(sum, _mm512_mullo_epi16(pixelTerm<5>(pixel), entryAt(f5, j)));
    _mm512_mask_storeu_epi32(pixels + i, fogged, sum);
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
