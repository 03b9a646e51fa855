#pragma once
// Four packed 32-bit pixels in one SSE2 register, with just the operators the
// render-op formulas and the level blend use (and with a constant, logical
// shifts, add, subtract, or, xor, and-not, compare with 0, and the 16-bit
// half operations below). Every operation works lane by lane and wraps like
// uint32_t arithmetic, so a formula written once as a template gives the same
// bits on uint32_t and on Word4.
//
// The "halves" operations treat each 32-bit lane as two 16-bit halves that
// wrap on their own (no carry from the low half into the high one).
//
// PixelLanes<W> gives the loop helpers of a word type: its lane count, loads
// and stores of whole lanes, one value in every lane, lanes built one by one,
// and bytes widened to lanes.
#include <cstdint>
#include <cstring>

// Functions that take or return a word wider than 16 bytes are always
// inlined and take such words by reference: GCC passes 32-byte vectors
// differently in AVX2 code and in baseline code, so none may ever be passed
// by value across that boundary. The word templates that serve Word8 follow
// the same rule.
#define DEMOPLAYER_WORD_INLINE [[gnu::always_inline]] inline

template <class W>
struct PixelLanes;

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
inline Word4 operator^(Word4 a, Word4 b) { return {_mm_xor_si128(a.v, b.v)}; }

template <int n>
inline Word4 shiftRight(Word4 a) {
  return {_mm_srli_epi32(a.v, n)};
}
template <int n>
inline Word4 shiftLeft(Word4 a) {
  return {_mm_slli_epi32(a.v, n)};
}
// a & ~mask
inline Word4 andNot(Word4 a, Word4 mask) { return {_mm_andnot_si128(mask.v, a.v)}; }
// All ones in the lanes whose word is 0.
inline Word4 zeroLanes(Word4 a) { return {_mm_cmpeq_epi32(a.v, _mm_setzero_si128())}; }
// Lanes of `ifSet` where mask is all ones, of `ifClear` elsewhere.
inline Word4 select(Word4 mask, Word4 ifSet, Word4 ifClear) {
  return {_mm_or_si128(_mm_and_si128(mask.v, ifSet.v), _mm_andnot_si128(mask.v, ifClear.v))};
}
inline bool allLanesZero(Word4 a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a.v, _mm_setzero_si128())) == 0xFFFF; }
// Lanes of `ifSet` where the top bit of `signs` is set, of `ifClear` elsewhere.
inline Word4 selectBySign(Word4 signs, Word4 ifSet, Word4 ifClear) {
  return select({_mm_srai_epi32(signs.v, 31)}, ifSet, ifClear);
}
// The first lane in every lane, and the first lane alone.
inline Word4 firstLaneEverywhere(Word4 a) { return {_mm_shuffle_epi32(a.v, 0)}; }
inline uint32_t firstLane(Word4 a) { return static_cast<uint32_t>(_mm_cvtsi128_si32(a.v)); }

// Each 16-bit half shifted right on its own (no bit crosses between halves).
template <int n>
inline Word4 shiftRightHalves(Word4 a) {
  return {_mm_srli_epi16(a.v, n)};
}
template <int n>
inline Word4 shiftLeftHalves(Word4 a) {
  return {_mm_slli_epi16(a.v, n)};
}
// The low half of each lane from a, the high half from b.
inline Word4 blendHalves(Word4 a, Word4 b) {
  const __m128i low = _mm_set1_epi32(0xFFFF);
  return {_mm_or_si128(_mm_and_si128(a.v, low), _mm_andnot_si128(low, b.v))};
}
inline Word4 addHalves(Word4 a, Word4 b) { return {_mm_add_epi16(a.v, b.v)}; }
inline Word4 mulHalves(Word4 a, Word4 b) { return {_mm_mullo_epi16(a.v, b.v)}; }
// The field of `width` bits from bit `at` of each half, sign-extended to the half.
template <int at, int width>
inline Word4 signedFieldOfHalves(Word4 a) {
  return {_mm_srai_epi16(_mm_slli_epi16(a.v, 16 - at - width), 16 - width)};
}

template <>
struct PixelLanes<Word4> {
  static constexpr int kCount = 4;
  static Word4 load(const uint32_t* p) { return Word4::load(p); }
  static void store(uint32_t* p, Word4 w) { w.store(p); }
  static Word4 splat(uint32_t x) { return Word4::splat(x); }
  template <class LaneFn>
  static Word4 build(LaneFn lane) {
    return Word4::of(lane(0), lane(1), lane(2), lane(3));
  }
  static Word4 loadBytes(const uint8_t* p) {
    int32_t four;
    std::memcpy(&four, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero)};
  }
};
#endif

// The scalar twins, so the formulas compile for uint32_t as well.
template <int n>
constexpr uint32_t shiftRight(uint32_t a) {
  return a >> n;
}
template <int n>
constexpr uint32_t shiftLeft(uint32_t a) {
  return a << n;
}
constexpr uint32_t andNot(uint32_t a, uint32_t mask) { return a & ~mask; }
constexpr bool allLanesZero(uint32_t a) { return a == 0; }
constexpr uint32_t selectBySign(uint32_t signs, uint32_t ifSet, uint32_t ifClear) {
  return (signs >> 31) != 0 ? ifSet : ifClear;
}
constexpr uint32_t firstLaneEverywhere(uint32_t a) { return a; }
constexpr uint32_t firstLane(uint32_t a) { return a; }

template <int n>
constexpr uint32_t shiftRightHalves(uint32_t a) {
  return (a >> n) & ((0xFFFFu >> n) * 0x00010001u);
}
template <int n>
constexpr uint32_t shiftLeftHalves(uint32_t a) {
  return (a << n) & ((0xFFFFu << n & 0xFFFFu) * 0x00010001u);
}
constexpr uint32_t blendHalves(uint32_t a, uint32_t b) { return (a & 0xFFFFu) | (b & 0xFFFF0000u); }
constexpr uint32_t addHalves(uint32_t a, uint32_t b) {
  return ((a & 0x7FFF7FFFu) + (b & 0x7FFF7FFFu)) ^ ((a ^ b) & 0x80008000u);
}
constexpr uint32_t mulHalves(uint32_t a, uint32_t b) {
  return (((a & 0xFFFFu) * (b & 0xFFFFu)) & 0xFFFFu) | ((a >> 16) * (b >> 16) << 16);
}
template <int at, int width>
constexpr uint32_t signedFieldOfHalves(uint32_t a) {
  auto field = [](uint32_t half) {
    const auto raised = static_cast<int16_t>(static_cast<uint16_t>(half << (16 - at - width)));
    return static_cast<uint32_t>(static_cast<uint16_t>(raised >> (16 - width)));
  };
  return field(a & 0xFFFFu) | field(a >> 16) << 16;
}

template <>
struct PixelLanes<uint32_t> {
  static constexpr int kCount = 1;
  static uint32_t load(const uint32_t* p) { return *p; }
  static void store(uint32_t* p, uint32_t w) { *p = w; }
  static uint32_t splat(uint32_t x) { return x; }
  template <class LaneFn>
  static uint32_t build(LaneFn lane) {
    return lane(0);
  }
  static uint32_t loadBytes(const uint8_t* p) { return *p; }
};
