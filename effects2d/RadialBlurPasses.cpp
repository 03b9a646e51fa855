#include "effects2d/RadialBlurPasses.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "layers/pixels/PixelPath.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
constexpr int kMaxLanes = 16;

// The rows of one quadrant and the side they walk.
struct Quadrant {
  uint32_t* pixels;
  int width;
  int yFrom, yEnd, yStep;
  const int* rowStepAt;
  const RadialSide* side;
  const int* blend;
};

// The pixels of a block one by one, in the walk's order (a call of its own:
// the block loops keep their tables in registers).
[[gnu::noinline]] void blendByPixels(uint32_t* row, const uint32_t* sampleRow, const RadialBlock& block,
                                     const int32_t* sampleX, bool walksLeft, const int* blend) {
  for (int n = 0; n < block.count; ++n) {
    const int j = walksLeft ? block.count - 1 - n : n;
    row[block.x0 + j] = radialBlendPixel(sampleRow[sampleX[j]], row[block.x0 + j], blend);
  }
}

// The walk of a quadrant: rows in order, each row's blocks in the walk's
// order. `whole` (block's first pixel, its sample load's first word, the
// block's permute) takes every full block that may go whole, `partial` (row,
// sample row, block, permute) the short last block of a row where it may;
// the others go pixel by pixel. Rows that sample other rows, on a side whose
// samples never spread, run the full blocks with no test. Inlined into each
// path's function (flatten), so `whole` and `partial` are compiled for its unit.
template <int kLanes, class Whole, class Partial>
inline void walkQuadrant(const Quadrant& q, Whole whole, Partial partial) {
  const RadialSide& side = *q.side;
  const RadialBlock* const blocks = side.blocks.data();
  const int32_t* const lanesX = side.sampleX.data();
  const int32_t* const permutes = side.permute.data();
  const int blockCount = side.blockCount, fullBlocks = side.fullBlocks;
  for (int y = q.yFrom; y != q.yEnd; y += q.yStep) {
    uint32_t* const row = q.pixels + static_cast<std::ptrdiff_t>(y) * q.width;
    const int rowStep = q.rowStepAt[y];
    const uint32_t* const sampleRow = row + rowStep;
    const bool sameRow = rowStep == 0;
    // The next row's pixels are asked for a row ahead, where the walk leaves
    // them too far apart for the processor to foresee (half rows, walked
    // left or up on three of the quadrants).
    const std::ptrdiff_t ahead = y + q.yStep != q.yEnd ? static_cast<std::ptrdiff_t>(q.yStep) * q.width : 0;
    if (!sameRow && !side.anySpread) {
      for (int b = 0; b < fullBlocks; ++b) {
        __builtin_prefetch(row + ahead + blocks[b].x0);
        whole(row + blocks[b].x0, sampleRow + blocks[b].base, permutes + kLanes * b);
      }
    } else {
      for (int b = 0; b < fullBlocks; ++b) {
        const RadialBlock& block = blocks[b];
        if (block.spread || (sameRow && block.selfDependent))
          blendByPixels(row, sampleRow, block, lanesX + kLanes * b, side.walksLeft, q.blend);
        else
          whole(row + block.x0, sampleRow + block.base, permutes + kLanes * b);
      }
    }
    if (fullBlocks < blockCount) {
      const RadialBlock& block = blocks[fullBlocks];
      if (block.spread || (sameRow && block.selfDependent) || kLanes == 4)
        blendByPixels(row, sampleRow, block, lanesX + kLanes * fullBlocks, side.walksLeft, q.blend);
      else
        partial(row, sampleRow, block, permutes + kLanes * fullBlocks);
    }
  }
}

#if defined(__x86_64__)
#define DEMOPLAYER_AVX2_TARGET "avx2"

// The byte table of the VBMI path in registers: the difference's low seven
// bits pick the entry of a 128-byte quarter, its top bit and its sign (s below
// d) the quarter.
struct ByteTable {
  __m512i upLow, upLowNext, upHigh, upHighNext, downLow, downLowNext, downHigh, downHighNext;
};

__attribute__((target(DEMOPLAYER_AVX512_TARGET), always_inline)) inline __m512i blendAvx512(__m512i s, __m512i d,
                                                                                        const ByteTable& t) {
  const __m512i u = _mm512_sub_epi8(s, d);
  const __mmask64 below = _mm512_cmplt_epu8_mask(s, d);
  const __mmask64 high = _mm512_movepi8_mask(u);
  const __m512i up = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(t.upLow, u, t.upLowNext),
                                            _mm512_permutex2var_epi8(t.upHigh, u, t.upHighNext));
  const __m512i down = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(t.downLow, u, t.downLowNext),
                                              _mm512_permutex2var_epi8(t.downHigh, u, t.downHighNext));
  return _mm512_and_si512(_mm512_add_epi8(d, _mm512_mask_blend_epi8(below, up, down)), _mm512_set1_epi32(0x00FFFFFF));
}

// The samples of sixteen pixels: one load and a permute (the zero-masked
// form: gcc 12 warns of the plain one's undefined source).
__attribute__((target(DEMOPLAYER_AVX512_TARGET), always_inline)) inline __m512i permuted(const uint32_t* samples,
                                                                                        const int32_t* permute) {
  return _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_loadu_si512(permute), _mm512_loadu_si512(samples));
}

__attribute__((target(DEMOPLAYER_AVX512_TARGET), flatten)) void quadrantAvx512(const Quadrant& q,
                                                                               const uint8_t* bytes) {
  const auto part = [bytes](int i) __attribute__((target(DEMOPLAYER_AVX512_TARGET))) {
    return _mm512_load_si512(bytes + 64 * i);
  };
  const ByteTable table{part(0), part(1), part(2), part(3), part(4), part(5), part(6), part(7)};
  walkQuadrant<16>(
      q,
      [&](uint32_t* target, const uint32_t* samples, const int32_t* permute)
          __attribute__((target(DEMOPLAYER_AVX512_TARGET))) {
            _mm512_storeu_si512(target, blendAvx512(permuted(samples, permute), _mm512_loadu_si512(target), table));
          },
      [&](uint32_t* row, const uint32_t* sampleRow, const RadialBlock& block, const int32_t* permute)
          __attribute__((target(DEMOPLAYER_AVX512_TARGET))) {
            const __mmask16 lanes = static_cast<__mmask16>((1u << block.count) - 1);
            uint32_t* const target = row + block.x0;
            _mm512_mask_storeu_epi32(target, lanes,
                                     blendAvx512(permuted(sampleRow + block.base, permute),
                                                 _mm512_maskz_loadu_epi32(lanes, target), table));
          });
}

// The multiply form (RadialMultiplyForm), the same steps on each path's
// registers, all but the multiply on the bytes of the pixels:
//   a = |s - d| (max - min), below = (s <= d); q = (a * multiplier) >> 16 on
//   16-bit lanes (below's multiplier where the signs have two), packed back;
//   t = below ? -q : q, or (SSE2) the entry itself where (a, below) is one of
//   the exceptions; channel = d + t mod 256. (a = 0 gives q = 0 on either side.)
// The constants, splatted once per quadrant.
constexpr int kRows = RadialMultiplyForm::kMaxExceptions;
struct MultiplyConstantsAvx2 {
  __m256i positive, negative;
};
struct MultiplyConstantsSse2 {
  __m128i positive, negative, exceptionMagnitude[kRows], exceptionBelow[kRows], exceptionValue[kRows];
};

__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline MultiplyConstantsAvx2 splatAvx2(
    const RadialMultiplyForm& form) {
  return {_mm256_set1_epi16(static_cast<short>(form.positive)), _mm256_set1_epi16(static_cast<short>(form.negative))};
}

// a = |s - d| per byte, below = (s <= d), q = (a * multiplier) >> 16 (below's
// multiplier where the signs have two).
struct MagnitudeAvx2 {
  __m256i a, below, q;
};

// (a * multiplier) >> 16 per byte, on 16-bit lanes.
__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline __m256i productAvx2(__m256i a,
                                                                                         __m256i multiplier) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(a, zero), multiplier),
                             _mm256_mulhi_epu16(_mm256_unpackhi_epi8(a, zero), multiplier));
}

template <bool kTwoMultipliers>
__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline MagnitudeAvx2 magnitudeAvx2(__m256i s, __m256i d,
                                                                                              __m256i positive,
                                                                                              __m256i negative) {
  const __m256i high = _mm256_max_epu8(s, d);
  const __m256i a = _mm256_sub_epi8(high, _mm256_min_epu8(s, d));
  const __m256i below = _mm256_cmpeq_epi8(high, d);
  __m256i q = productAvx2(a, positive);
  if constexpr (kTwoMultipliers) q = _mm256_blendv_epi8(q, productAvx2(a, negative), below);
  return {a, below, q};
}

// d moved by q, negated where below; alpha 0.
__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline __m256i movedAvx2(__m256i d, __m256i q,
                                                                                       __m256i below) {
  const __m256i t = _mm256_sub_epi8(_mm256_xor_si256(q, below), below);
  return _mm256_and_si256(_mm256_add_epi8(d, t), _mm256_set1_epi32(0x00FFFFFF));
}

template <bool kTwoMultipliers>
__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline __m256i multiplyBlendAvx2(
    __m256i s, __m256i d, const MultiplyConstantsAvx2& m) {
  const MagnitudeAvx2 x = magnitudeAvx2<kTwoMultipliers>(s, d, m.positive, m.negative);
  return movedAvx2(d, x.q, x.below);
}

// The corrected form (RadialCorrectedForm): q from each sign's multiplier,
// less one where the sign's bitmap has a's bit (byte a >> 3 of a 32-byte
// bitmap, two 16-byte shuffles each; bit a & 7), then signed and added.
struct CorrectedConstantsAvx2 {
  __m256i positive, negative, upLow, upHigh, downLow, downHigh;
};

// Sixteen bytes in both halves of a register.
__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline __m256i half(const uint8_t* bytes) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline CorrectedConstantsAvx2 splatCorrectedAvx2(
    const RadialCorrectedForm& form) {
  return {_mm256_set1_epi16(static_cast<short>(form.positive)), _mm256_set1_epi16(static_cast<short>(form.negative)),
          half(form.upBits), half(form.upBits + 16), half(form.downBits), half(form.downBits + 16)};
}

__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline __m256i bitmapByteAvx2(__m256i low, __m256i high,
                                                                                           __m256i index) {
  // index 0 .. 31: the low table's shuffle sees 0x70 + index (its top bit set from 16 on: a zero byte),
  // the high one's index - 16 (its top bit set below 16).
  return _mm256_or_si256(_mm256_shuffle_epi8(low, _mm256_add_epi8(index, _mm256_set1_epi8(0x70))),
                         _mm256_shuffle_epi8(high, _mm256_sub_epi8(index, _mm256_set1_epi8(0x10))));
}

template <bool kTwoMultipliers>
__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline __m256i correctedBlendAvx2(
    __m256i s, __m256i d, const CorrectedConstantsAvx2& c) {
  const MagnitudeAvx2 x = magnitudeAvx2<kTwoMultipliers>(s, d, c.positive, c.negative);
  const __m256i index = _mm256_and_si256(_mm256_srli_epi16(x.a, 3), _mm256_set1_epi8(0x1F));
  const __m256i bits = _mm256_blendv_epi8(bitmapByteAvx2(c.upLow, c.upHigh, index),
                                          bitmapByteAvx2(c.downLow, c.downHigh, index), x.below);
  const __m256i bit = _mm256_shuffle_epi8(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                                           1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128),
                                          _mm256_and_si256(x.a, _mm256_set1_epi8(7)));
  const __m256i less = _mm256_cmpeq_epi8(_mm256_and_si256(bits, bit), bit);  // all ones: one less
  return movedAvx2(d, _mm256_add_epi8(x.q, less), x.below);
}

// The range form (RadialRangeForm): q from the outside multiplier, or the
// inside one where from <= a <= to (max(a, from) == min(a, to)), the range
// picked by the sign.
struct RangeConstantsAvx2 {
  __m256i outside, inside, upFrom, upTo, downFrom, downTo;
};

__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline RangeConstantsAvx2 splatRangeAvx2(
    const RadialRangeForm& form) {
  return {_mm256_set1_epi16(static_cast<short>(form.outside)), _mm256_set1_epi16(static_cast<short>(form.inside)),
          _mm256_set1_epi8(static_cast<char>(form.upFrom)),   _mm256_set1_epi8(static_cast<char>(form.upTo)),
          _mm256_set1_epi8(static_cast<char>(form.downFrom)), _mm256_set1_epi8(static_cast<char>(form.downTo))};
}

__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline __m256i rangeBlendAvx2(
    __m256i s, __m256i d, const RangeConstantsAvx2& c) {
  const MagnitudeAvx2 x = magnitudeAvx2<false>(s, d, c.outside, c.outside);
  const __m256i from = _mm256_blendv_epi8(c.upFrom, c.downFrom, x.below);
  const __m256i to = _mm256_blendv_epi8(c.upTo, c.downTo, x.below);
  const __m256i inRange = _mm256_cmpeq_epi8(_mm256_max_epu8(x.a, from), _mm256_min_epu8(x.a, to));
  return movedAvx2(d, _mm256_blendv_epi8(x.q, productAvx2(x.a, c.inside), inRange), x.below);
}

inline MultiplyConstantsSse2 splatSse2(const RadialMultiplyForm& form) {
  MultiplyConstantsSse2 m;
  m.positive = _mm_set1_epi16(static_cast<short>(form.positive));
  m.negative = _mm_set1_epi16(static_cast<short>(form.negative));
  for (int e = 0; e < RadialMultiplyForm::kMaxExceptions; ++e) {
    m.exceptionMagnitude[e] = _mm_set1_epi8(static_cast<char>(form.exceptionMagnitude[e]));
    m.exceptionBelow[e] = _mm_set1_epi8(form.exceptionBelow[e] ? -1 : 0);
    m.exceptionValue[e] = _mm_set1_epi8(static_cast<char>(form.exceptionValue[e]));
  }
  return m;
}

// Lanes of ifSet where mask is all ones, of ifClear elsewhere.
[[gnu::always_inline]] inline __m128i selectSse2(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// (a * multiplier) >> 16 per byte, on 16-bit lanes.
[[gnu::always_inline]] inline __m128i productSse2(__m128i a, __m128i multiplier) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(a, zero), multiplier),
                          _mm_mulhi_epu16(_mm_unpackhi_epi8(a, zero), multiplier));
}

// a = |s - d| per byte and below = (s <= d).
struct MagnitudeSse2 {
  __m128i a, below;
};
[[gnu::always_inline]] inline MagnitudeSse2 magnitudeSse2(__m128i s, __m128i d) {
  const __m128i high = _mm_max_epu8(s, d);
  return {_mm_sub_epi8(high, _mm_min_epu8(s, d)), _mm_cmpeq_epi8(high, d)};
}

// d moved by q, negated where below; alpha 0.
[[gnu::always_inline]] inline __m128i movedSse2(__m128i d, __m128i q, __m128i below) {
  return _mm_and_si128(_mm_add_epi8(d, _mm_sub_epi8(_mm_xor_si128(q, below), below)), _mm_set1_epi32(0x00FFFFFF));
}

template <bool kTwoMultipliers, bool kFixUps>
[[gnu::always_inline]] inline __m128i multiplyBlendSse2(__m128i s, __m128i d, const MultiplyConstantsSse2& m) {
  const auto [a, below] = magnitudeSse2(s, d);
  const __m128i up = productSse2(a, m.positive);
  __m128i t;
  if constexpr (kTwoMultipliers) {
    t = selectSse2(below, _mm_sub_epi8(_mm_setzero_si128(), productSse2(a, m.negative)), up);
  } else {
    t = _mm_sub_epi8(_mm_xor_si128(up, below), below);
  }
  if constexpr (kFixUps)
    for (int e = 0; e < RadialMultiplyForm::kMaxExceptions; ++e) {
      const __m128i hit =
          _mm_and_si128(_mm_cmpeq_epi8(a, m.exceptionMagnitude[e]), _mm_cmpeq_epi8(below, m.exceptionBelow[e]));
      t = selectSse2(hit, m.exceptionValue[e], t);
    }
  return _mm_and_si128(_mm_add_epi8(d, t), _mm_set1_epi32(0x00FFFFFF));
}

// The range form on SSE2: the AVX2 steps, the selects by masks.
struct RangeConstantsSse2 {
  __m128i outside, inside, upFrom, fromFlip, upTo, toFlip;  // flips: up ^ down, chosen by the sign mask
};

inline RangeConstantsSse2 splatRangeSse2(const RadialRangeForm& form) {
  const auto bytes = [](int v) { return _mm_set1_epi8(static_cast<char>(v)); };
  return {_mm_set1_epi16(static_cast<short>(form.outside)), _mm_set1_epi16(static_cast<short>(form.inside)),
          bytes(form.upFrom), bytes(form.upFrom ^ form.downFrom), bytes(form.upTo), bytes(form.upTo ^ form.downTo)};
}

[[gnu::always_inline]] inline __m128i rangeBlendSse2(__m128i s, __m128i d, const RangeConstantsSse2& c) {
  const auto [a, below] = magnitudeSse2(s, d);
  const __m128i from = _mm_xor_si128(c.upFrom, _mm_and_si128(below, c.fromFlip));
  const __m128i to = _mm_xor_si128(c.upTo, _mm_and_si128(below, c.toFlip));
  const __m128i inRange = _mm_cmpeq_epi8(_mm_max_epu8(a, from), _mm_min_epu8(a, to));
  return movedSse2(d, selectSse2(inRange, productSse2(a, c.inside), productSse2(a, c.outside)), below);
}

// The samples of eight pixels: one load and a permute.
__attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) inline __m256i permutedAvx2(const uint32_t* samples,
                                                                                          const int32_t* permute) {
  return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples)),
                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(permute)));
}

// The AVX2 path's four blends of eight pixels.
template <bool kTwoMultipliers>
struct MultiplyBlendAvx2 {
  MultiplyConstantsAvx2 m;
  __attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) static MultiplyBlendAvx2 of(
      const RadialMultiplyForm& form) {
    return {splatAvx2(form)};
  }
  __attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) __m256i operator()(__m256i s, __m256i d) const {
    return multiplyBlendAvx2<kTwoMultipliers>(s, d, m);
  }
};
template <bool kTwoMultipliers>
struct CorrectedBlendAvx2 {
  CorrectedConstantsAvx2 c;
  __attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) static CorrectedBlendAvx2 of(
      const RadialCorrectedForm& form) {
    return {splatCorrectedAvx2(form)};
  }
  __attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) __m256i operator()(__m256i s, __m256i d) const {
    return correctedBlendAvx2<kTwoMultipliers>(s, d, c);
  }
};
struct RangeBlendAvx2 {
  RangeConstantsAvx2 c;
  __attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) __m256i operator()(__m256i s, __m256i d) const {
    return rangeBlendAvx2(s, d, c);
  }
};
struct CopyBlendAvx2 {
  __attribute__((target(DEMOPLAYER_AVX2_TARGET), always_inline)) __m256i operator()(__m256i s, __m256i) const {
    return _mm256_and_si256(s, _mm256_set1_epi32(0x00FFFFFF));
  }
};

// The AVX2 walk: full blocks loaded and stored whole, a short one through a lane mask.
template <class Blend>
__attribute__((target(DEMOPLAYER_AVX2_TARGET), flatten)) void quadrantAvx2(const Quadrant& q, const Blend& blend) {
  walkQuadrant<8>(
      q,
      [&](uint32_t* target, const uint32_t* samples, const int32_t* permute)
          __attribute__((target(DEMOPLAYER_AVX2_TARGET))) {
            __m256i* const at = reinterpret_cast<__m256i*>(target);
            _mm256_storeu_si256(at, blend(permutedAvx2(samples, permute), _mm256_loadu_si256(at)));
          },
      [&](uint32_t* row, const uint32_t* sampleRow, const RadialBlock& block, const int32_t* permute)
          __attribute__((target(DEMOPLAYER_AVX2_TARGET))) {
            int* const target = reinterpret_cast<int*>(row + block.x0);
            const __m256i lanes =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(block.count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            _mm256_maskstore_epi32(
                target, lanes,
                blend(permutedAvx2(sampleRow + block.base, permute), _mm256_maskload_epi32(target, lanes)));
          });
}

// The SSE2 multiply form's variants: one multiplier or two, with fix-ups or
// without. (The AVX2 path takes the range or the corrected form for tables with exceptions.)
template <template <bool, bool> class Quadrant2, class... Args>
void byMultiplyVariant(const RadialMultiplyForm& form, Args&&... args) {
  const bool fixUps = form.exceptionCount > 0, two = form.positive != form.negative;
  if (two)
    fixUps ? Quadrant2<true, true>::run(args...) : Quadrant2<true, false>::run(args...);
  else
    fixUps ? Quadrant2<false, true>::run(args...) : Quadrant2<false, false>::run(args...);
}

// One multiplier or two: the walk with Blend<two>, its constants from the form.
template <template <bool> class Blend, class Form>
__attribute__((target(DEMOPLAYER_AVX2_TARGET))) void quadrantAvx2ByMultipliers(const Quadrant& q, const Form& form) {
  if (form.positive != form.negative)
    quadrantAvx2(q, Blend<true>::of(form));
  else
    quadrantAvx2(q, Blend<false>::of(form));
}

__attribute__((target(DEMOPLAYER_AVX2_TARGET))) void quadrantAvx2Range(const Quadrant& q, const RadialRangeForm& form) {
  quadrantAvx2(q, RangeBlendAvx2{splatRangeAvx2(form)});
}

// The SSE2 walk, four pixels of a whole block: the samples by one load and a
// shift where the side's blocks allow it, else by four loads.
template <class Blend>
[[gnu::flatten]] void quadrantSse2(const Quadrant& q, const Blend& blend) {
  const bool shiftable = q.side->shiftable;
  const __m128i laneIndex = _mm_setr_epi32(0, 1, 2, 3), one = _mm_set1_epi32(1);
  walkQuadrant<4>(
      q,
      [&](uint32_t* target, const uint32_t* samples, const int32_t* permute) {
        __m128i s;
        if (shiftable) {
          // Lane j takes word j of the load, or word j - 1 (the load shifted up one lane).
          const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
          const __m128i back = _mm_cmpeq_epi32(
              _mm_sub_epi32(laneIndex, _mm_loadu_si128(reinterpret_cast<const __m128i*>(permute))), one);
          s = selectSse2(back, _mm_slli_si128(words, 4), words);
        } else {
          s = _mm_setr_epi32(static_cast<int>(samples[permute[0]]), static_cast<int>(samples[permute[1]]),
                             static_cast<int>(samples[permute[2]]), static_cast<int>(samples[permute[3]]));
        }
        __m128i* const at = reinterpret_cast<__m128i*>(target);
        _mm_storeu_si128(at, blend(s, _mm_loadu_si128(at)));
      },
      [](uint32_t*, const uint32_t*, const RadialBlock&, const int32_t*) {});
}

template <bool kTwoMultipliers, bool kFixUps>
struct MultiplyQuadrantSse2 {
  static void run(const Quadrant& q, const RadialMultiplyForm& form) {
    const MultiplyConstantsSse2 m = splatSse2(form);
    quadrantSse2(q, [&m](__m128i s, __m128i d) { return multiplyBlendSse2<kTwoMultipliers, kFixUps>(s, d, m); });
  }
};

void quadrantSse2Range(const Quadrant& q, const RadialRangeForm& form) {
  const RangeConstantsSse2 c = splatRangeSse2(form);
  quadrantSse2(q, [&c](__m128i s, __m128i d) { return rangeBlendSse2(s, d, c); });
}

[[gnu::flatten]] void quadrantSse2Copy(const Quadrant& q) {
  walkQuadrant<4>(
      q,
      [](uint32_t* target, const uint32_t* samples, const int32_t* permute) {
        for (int j = 0; j < 4; ++j) target[j] = samples[permute[j]] & 0x00FFFFFFu;
      },
      [](uint32_t*, const uint32_t*, const RadialBlock&, const int32_t*) {});
}
#endif

// The pixels of every block one by one (the SSE2 path's tables the multiply
// form cannot take, and processors without the SIMD units).
void quadrantByPixels(const Quadrant& q) {
  for (int y = q.yFrom; y != q.yEnd; y += q.yStep) {
    uint32_t* const row = q.pixels + static_cast<std::ptrdiff_t>(y) * q.width;
    const uint32_t* const sampleRow = row + q.rowStepAt[y];
    for (int b = 0; b < q.side->blockCount; ++b)
      blendByPixels(row, sampleRow, q.side->blocks[b], q.side->sampleX.data() + 4 * static_cast<size_t>(b),
                    q.side->walksLeft, q.blend);
  }
}

// The misses of (a * m) >> 16 against target[a], a = 1 .. 255.
int missesOf(const int (&target)[256], uint32_t m) {
  int misses = 0;
  for (uint32_t a = 1; a <= 255; ++a) misses += static_cast<int>((a * m) >> 16) != target[a];
  return misses;
}

// The entries of each sign as the form's magnitudes, a = 1 .. 255: up[a] the
// entry of k = a, down[a] the one taken away for k = -a (entry = -down mod 256).
struct SignTargets {
  int up[256] = {};
  int down[256] = {};
};
SignTargets signTargets(const int* blend) {
  SignTargets t;
  for (int a = 1; a <= 255; ++a) {
    t.up[a] = blend[255 + a];
    t.down[a] = (256 - blend[255 - a]) & 0xFF;
  }
  return t;
}

// The multipliers [low, high] whose (a * m) >> 16 gives target[a] for every a
// in from .. to: each a's holds for m in [ceil(t * 65536 / a),
// ceil((t + 1) * 65536 / a) - 1]. Empty when low > high; low is the least m
// whose products are no less than any target.
struct MultiplierRange {
  int64_t low = 0, high = 65535;
};
MultiplierRange fittingMultipliers(const int (&target)[256], int from, int to) {
  MultiplierRange r;
  // Targets are 0 .. 255: the bounds stay below 2^25, a 32-bit division (the fit runs at every new table).
  for (uint32_t a = static_cast<uint32_t>(from); a <= static_cast<uint32_t>(to); ++a) {
    const uint32_t t = static_cast<uint32_t>(target[a]);
    r.low = std::max<int64_t>(r.low, (t * 65536 + a - 1) / a);
    r.high = std::min<int64_t>(r.high, static_cast<int64_t>(((t + 1) * 65536 + a - 1) / a) - 1);
  }
  return r;
}

// Multipliers worth trying for one sign: where every a's range meets, its
// lowest point serves all. Else the ends, the middle and the slope.
void addCandidates(const int (&target)[256], std::array<uint32_t, 10>& out, int& count) {
  const auto [low, high] = fittingMultipliers(target, 1, 255);
  const int64_t slope = static_cast<int64_t>(target[255]) * 65536 / 255;
  for (const int64_t m : {low, high, (low + high) / 2, slope, slope + 256})
    out[count++] = static_cast<uint32_t>(std::clamp<int64_t>(m, 0, 65535));
}
}  // namespace

bool RadialMultiplyForm::fit(const int* blend) {
  exceptionCount = 0;
  copy = true;
  for (int k = -255; k <= 255; ++k) copy = copy && blend[k + 255] == (k & 0xFF);
  if (copy) return true;
  if (blend[255] != 0) return false;  // a difference of 0 moves nothing in the form
  const auto& [up, down] = signTargets(blend);
  std::array<uint32_t, 10> candidates{};
  int count = 0;
  addCandidates(up, candidates, count);
  addCandidates(down, candidates, count);
  // One multiplier for both signs where it serves as well (a cheaper form), else each its best.
  int bestBoth = 511, bestUp = 256, bestDown = 256;
  uint32_t both = 0, upMultiplier = 0, downMultiplier = 0;
  for (int i = 0; i < count; ++i) {
    const int u = missesOf(up, candidates[i]), d = missesOf(down, candidates[i]);
    if (u + d < bestBoth) bestBoth = u + d, both = candidates[i];
    if (u < bestUp) bestUp = u, upMultiplier = candidates[i];
    if (d < bestDown) bestDown = d, downMultiplier = candidates[i];
  }
  if (bestBoth <= bestUp + bestDown) upMultiplier = downMultiplier = both;
  positive = static_cast<uint16_t>(upMultiplier);
  negative = static_cast<uint16_t>(downMultiplier);
  for (int a = 1; a <= 255; ++a)
    for (const bool below : {false, true}) {
      const int formed = static_cast<int>((static_cast<uint32_t>(a) * (below ? negative : positive)) >> 16);
      const int entry = blend[255 + (below ? -a : a)];
      if (((below ? -formed : formed) & 0xFF) == entry) continue;
      if (exceptionCount == kMaxExceptions) return false;
      exceptionMagnitude[exceptionCount] = static_cast<uint8_t>(a);
      exceptionBelow[exceptionCount] = below;
      exceptionValue[exceptionCount++] = static_cast<uint8_t>(entry);
    }
  // Unused rows repeat the last one (or a = 0, which no exception has).
  for (int e = exceptionCount; e < kMaxExceptions; ++e) {
    exceptionMagnitude[e] = e > 0 ? exceptionMagnitude[e - 1] : 0;
    exceptionBelow[e] = e > 0 && exceptionBelow[e - 1];
    exceptionValue[e] = e > 0 ? exceptionValue[e - 1] : 0;
  }
  return true;
}

bool RadialRangeForm::fit(const int* blend) {
  if (blend[255] != 0) return false;
  const auto& [up, down] = signTargets(blend);
  // Outside: the least multiplier no less than any target of either sign.
  const int64_t m = std::max(fittingMultipliers(up, 1, 255).low, fittingMultipliers(down, 1, 255).low);
  if (m > 65535) return false;
  // Each sign's range runs from its first entry off (a * m) >> 16 to its last;
  // one inside multiplier gives every entry of both ranges.
  MultiplierRange in;
  const auto stretch = [&](const int (&target)[256], uint8_t& from, uint8_t& to) {
    int first = 256, last = 0;
    for (int a = 1; a <= 255; ++a)
      if (((a * m) >> 16) != target[a]) first = std::min(first, a), last = a;
    from = first <= last ? static_cast<uint8_t>(first) : uint8_t{255};
    to = first <= last ? static_cast<uint8_t>(last) : uint8_t{0};
    if (first > last) return;
    const MultiplierRange r = fittingMultipliers(target, first, last);
    in.low = std::max(in.low, r.low);
    in.high = std::min(in.high, r.high);
  };
  stretch(up, upFrom, upTo);
  stretch(down, downFrom, downTo);
  if (in.low > in.high) return false;
  outside = static_cast<uint16_t>(m);
  inside = static_cast<uint16_t>(in.low);
  return true;
}

bool RadialCorrectedForm::fit(const int* blend) {
  if (blend[255] != 0) return false;
  const auto& [up, down] = signTargets(blend);
  const auto least = [](const int (&target)[256]) { return fittingMultipliers(target, 1, 255).low; };
  // The corrections of one sign under m, false where one is other than 0 or 1.
  const auto corrections = [](const int (&target)[256], int64_t m, uint8_t (&bits)[32]) {
    if (m > 65535) return false;
    std::fill(std::begin(bits), std::end(bits), uint8_t{0});
    for (int a = 1; a <= 255; ++a) {
      const int64_t over = ((a * m) >> 16) - target[a];
      if (over < 0 || over > 1) return false;
      if (over == 1) bits[a >> 3] = static_cast<uint8_t>(bits[a >> 3] | 1u << (a & 7));
    }
    return true;
  };
  // One multiplier for both signs where it keeps every correction to 0 or 1 (a cheaper form).
  const int64_t upLeast = least(up), downLeast = least(down), both = std::max(upLeast, downLeast);
  const bool shared = corrections(up, both, upBits) && corrections(down, both, downBits);
  if (!shared && !(corrections(up, upLeast, upBits) && corrections(down, downLeast, downBits))) return false;
  positive = static_cast<uint16_t>(shared ? both : upLeast);
  negative = static_cast<uint16_t>(shared ? both : downLeast);
  return true;
}

RadialBlurPasses::RadialBlurPasses(int width) : width_(width) {
  // At most one block per 4 pixels and a partial one; the lanes of all blocks
  // of a side fill the width and one block more.
  for (RadialSide* side : {&right_, &left_}) {
    side->blocks.resize(static_cast<size_t>(width) / 4 + 2);
    side->sampleX.resize(static_cast<size_t>(width) + 2 * kMaxLanes);
    side->permute.resize(side->sampleX.size());
  }
  left_.walksLeft = true;
}

void RadialBlurPasses::planSide(RadialSide& side, int centerX, const int* offsetX) const {
  const int lanes = lanes_;
  const int length = side.walksLeft ? centerX : width_ - centerX;
  side.blockCount = std::max(0, (length + lanes - 1) / lanes);
  side.fullBlocks = std::max(0, length / lanes);
  side.anySpread = false;
  side.shiftable = true;
  for (int b = 0; b < side.blockCount; ++b) {
    RadialBlock& block = side.blocks[b];
    if (side.walksLeft) {
      const int top = centerX - 1 - b * lanes;
      block.x0 = std::max(0, top - lanes + 1);
      block.count = top - block.x0 + 1;
    } else {
      block.x0 = centerX + b * lanes;
      block.count = std::min(lanes, width_ - block.x0);
    }
    int32_t* sampleX = side.sampleX.data() + static_cast<size_t>(b) * lanes;
    int low = width_, high = -1;
    block.selfDependent = false;
    for (int j = 0; j < block.count; ++j) {
      const int x = block.x0 + j;
      const int q = x + offsetX[x - centerX + width_];
      sampleX[j] = q;
      low = std::min(low, q);
      high = std::max(high, q);
      // Walked before x inside the block: below x walking right, above it walking left.
      const bool inBlock = q >= block.x0 && q < block.x0 + block.count;
      if (inBlock && (side.walksLeft ? q > x : q < x)) block.selfDependent = true;
    }
    for (int j = block.count; j < lanes; ++j) sampleX[j] = sampleX[0];
    // The load of `lanes` words from base stays inside the row.
    block.base = std::min(low, width_ - lanes);
    block.spread = width_ < lanes || high - block.base >= lanes;
    side.anySpread = side.anySpread || block.spread;
    int32_t* permute = side.permute.data() + static_cast<size_t>(b) * lanes;
    for (int j = 0; j < lanes; ++j) permute[j] = block.spread ? 0 : sampleX[j] - block.base;
    if (b < side.fullBlocks)
      for (int j = 0; j < lanes; ++j) side.shiftable = side.shiftable && !block.spread && (permute[j] == j || permute[j] == j - 1);
  }
}

void RadialBlurPasses::plan(int centerX, const int* offsetX, const int* blend) {
  blend_ = blend;
  lanes_ = avx512PixelPath() ? 16 : avx2PixelPath() ? 8 : 4;
#if !defined(__x86_64__)
  lanes_ = 4;
#endif
  planSide(right_, centerX, offsetX);
  planSide(left_, centerX, offsetX);
  // The forms depend on the table and the lanes alone: a table like the last frame's keeps them.
  if (lanes_ == fittedLanes_ && std::equal(blend, blend + 511, fittedBlend_)) return;
  fittedLanes_ = lanes_;
  std::copy(blend, blend + 511, fittedBlend_);
  if (lanes_ == 16) {
    for (int u = 0; u < 256; ++u) {
      blendBytes_[u] = static_cast<uint8_t>(blend[u + 255]);                          // s - d = u
      blendBytes_[256 + u] = static_cast<uint8_t>(u == 0 ? 0 : blend[u - 256 + 255]);  // s - d = u - 256
    }
    return;
  }
  multiplies_ = multiply_.fit(blend);
  const bool plain = multiplies_ && (multiply_.copy || multiply_.exceptionCount == 0);
  ranges_ = !plain && range_.fit(blend);
  corrects_ = lanes_ == 8 && !plain && !ranges_ && corrected_.fit(blend);
}

void RadialBlurPasses::run(uint32_t* pixels, int yFrom, int yEnd, int yStep, const int* rowStepAt,
                           bool rightSide) const {
  const Quadrant q{pixels, width_, yFrom, yEnd, yStep, rowStepAt, rightSide ? &right_ : &left_, blend_};
#if defined(__x86_64__)
  if (lanes_ == 16) return quadrantAvx512(q, blendBytes_);
  if (lanes_ == 8) {
    if (multiplies_ && multiply_.copy) return quadrantAvx2(q, CopyBlendAvx2{});
    if (multiplies_ && multiply_.exceptionCount == 0) return quadrantAvx2ByMultipliers<MultiplyBlendAvx2>(q, multiply_);
    if (ranges_) return quadrantAvx2Range(q, range_);
    if (corrects_) return quadrantAvx2ByMultipliers<CorrectedBlendAvx2>(q, corrected_);
    return quadrantByPixels(q);
  }
  if (multiplies_ && multiply_.copy) return quadrantSse2Copy(q);
  // The range form before the fix-ups: fewer steps than four exceptions.
  if (ranges_) return quadrantSse2Range(q, range_);
  if (multiplies_) return byMultiplyVariant<MultiplyQuadrantSse2>(multiply_, q, multiply_);
#endif
  quadrantByPixels(q);
}
