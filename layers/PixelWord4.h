#pragma once
// Four packed 32-bit pixels in one SSE2 register, with just the operators the
// render-op formulas use (and with a constant, logical shift right, add,
// subtract, or, and-not, compare with 0). Every operation works lane by lane
// and wraps like uint32_t arithmetic, so a formula written once as a template
// gives the same bits on uint32_t and on Word4.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define DEMOPLAYER_HAVE_WORD4 1

struct Word4 {
  __m128i v;

  static Word4 load(const uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
  static Word4 splat(uint32_t x) { return {_mm_set1_epi32(static_cast<int>(x))}; }
  static Word4 of(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return {_mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d))};
  }
  void store(uint32_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

inline Word4 operator&(Word4 a, uint32_t mask) { return {_mm_and_si128(a.v, _mm_set1_epi32(static_cast<int>(mask)))}; }
inline Word4 operator&(Word4 a, Word4 b) { return {_mm_and_si128(a.v, b.v)}; }
inline Word4 operator|(Word4 a, Word4 b) { return {_mm_or_si128(a.v, b.v)}; }
inline Word4 operator+(Word4 a, Word4 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline Word4 operator-(Word4 a, Word4 b) { return {_mm_sub_epi32(a.v, b.v)}; }

template <int n>
inline Word4 shiftRight(Word4 a) {
  return {_mm_srli_epi32(a.v, n)};
}
// a & ~mask
inline Word4 andNot(Word4 a, Word4 mask) { return {_mm_andnot_si128(mask.v, a.v)}; }
// All ones in the lanes whose word is 0.
inline Word4 zeroLanes(Word4 a) { return {_mm_cmpeq_epi32(a.v, _mm_setzero_si128())}; }
// Lanes of `ifSet` where mask is all ones, of `ifClear` elsewhere.
inline Word4 select(Word4 mask, Word4 ifSet, Word4 ifClear) {
  return {_mm_or_si128(_mm_and_si128(mask.v, ifSet.v), _mm_andnot_si128(mask.v, ifClear.v))};
}
#endif

// The scalar twins, so the formulas compile for uint32_t as well.
template <int n>
inline uint32_t shiftRight(uint32_t a) {
  return a >> n;
}
inline uint32_t andNot(uint32_t a, uint32_t mask) { return a & ~mask; }
