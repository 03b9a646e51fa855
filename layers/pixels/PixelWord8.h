#pragma once
// Eight packed 32-bit pixels, the AVX2 twin of Word4 with the same operators
// (see PixelWord4.h). It is written with the compiler's vector extensions
// rather than AVX2 intrinsics so that the word templates instantiate for it
// anywhere; it becomes AVX2 code only inside a function compiled for AVX2
// (target("avx2") with flatten, chosen at run time when the processor has
// it), and baseline code elsewhere. Every function here is always inlined,
// so no Word8 ever crosses a call between the two (see DEMOPLAYER_WORD_INLINE).
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "layers/pixels/PixelWord4.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define DEMOPLAYER_HAVE_WORD8 1

struct Word8 {
  using Lanes = uint32_t __attribute__((vector_size(32)));
  using Halves = uint16_t __attribute__((vector_size(32)));
  using SignedHalves = int16_t __attribute__((vector_size(32)));
  using Quads = uint64_t __attribute__((vector_size(32)));
  using Bytes = uint8_t __attribute__((vector_size(32)));
  static constexpr bool kVectorWord = true;
  Lanes v;
};

// The lane-wise operators of the words written with the vector extensions
// (Word8 here, Word16 in PixelWord16.h): each holds its lanes in `v`.
template <class W>
concept VectorWord = std::same_as<decltype(W::kVectorWord), const bool>;

template <VectorWord W>
DEMOPLAYER_WORD_INLINE W operator&(const W& a, uint32_t mask) {
  return {a.v & mask};
}
template <VectorWord W>
DEMOPLAYER_WORD_INLINE W operator&(const W& a, const W& b) {
  return {a.v & b.v};
}
template <VectorWord W>
DEMOPLAYER_WORD_INLINE W operator|(const W& a, const W& b) {
  return {a.v | b.v};
}
template <VectorWord W>
DEMOPLAYER_WORD_INLINE W operator^(const W& a, const W& b) {
  return {a.v ^ b.v};
}
template <VectorWord W>
DEMOPLAYER_WORD_INLINE W operator+(const W& a, const W& b) {
  return {a.v + b.v};
}
template <VectorWord W>
DEMOPLAYER_WORD_INLINE W operator-(const W& a, const W& b) {
  return {a.v - b.v};
}
template <int n, VectorWord W>
DEMOPLAYER_WORD_INLINE W shiftRight(const W& a) {
  return {a.v >> n};
}
template <int n, VectorWord W>
DEMOPLAYER_WORD_INLINE W shiftLeft(const W& a) {
  return {a.v << n};
}
// All ones in the lanes whose word is 0.
template <VectorWord W>
DEMOPLAYER_WORD_INLINE W zeroLanes(const W& a) {
  return {reinterpret_cast<typename W::Lanes>(a.v == 0)};
}
DEMOPLAYER_WORD_INLINE Word8 andNot(const Word8& a, const Word8& mask) { return {a.v & ~mask.v}; }
// Lanes of `ifSet` where mask is all ones, of `ifClear` elsewhere.
template <VectorWord W>
DEMOPLAYER_WORD_INLINE W select(const W& mask, const W& ifSet, const W& ifClear) {
  return {(mask.v & ifSet.v) | (~mask.v & ifClear.v)};
}
// DEMOPLAYER_WORD8_ASM: a few words are written as AVX2 assembly (gcc's
// vector extensions give poor code for them). The assembly needs the word in
// a 32-byte register, which only code compiled for AVX2 has; optimised gcc
// builds inline every Word8 function into the AVX2 loops (flatten),
// unoptimised ones may not, and take the portable forms. Clang takes them
// too: it checks an operand's register against the function the asm is
// written in, which is not compiled for AVX2, and refuses the 32-byte one.
#if defined(__OPTIMIZE__) && !defined(__clang__)
#define DEMOPLAYER_WORD8_ASM 1
#endif

DEMOPLAYER_WORD_INLINE bool allLanesZero(const Word8& a) {
#if DEMOPLAYER_WORD8_ASM
  bool zero;
  asm("vptest %t[a], %t[a]" : "=@ccz"(zero) : [a] "x"(a.v));
  return zero;
#else
  const Word8::Quads q = reinterpret_cast<Word8::Quads>(a.v);
  const Word8::Quads folded = q | __builtin_shufflevector(q, q, 2, 3, 0, 1);
  return (folded[0] | folded[1]) == 0;
#endif
}

// Lanes of `ifSet` where the top bit of `signs` is set, of `ifClear`
// elsewhere: one vblendvps in the AVX2 loops.
DEMOPLAYER_WORD_INLINE Word8 selectBySign(const Word8& signs, const Word8& ifSet, const Word8& ifClear) {
#if DEMOPLAYER_WORD8_ASM
  Word8::Lanes out;
  asm("vblendvps %t[signs], %t[set], %t[clear], %t[out]"
      : [out] "=x"(out)
      : [signs] "x"(signs.v), [set] "x"(ifSet.v), [clear] "x"(ifClear.v));
  return {out};
#else
  using SignedLanes = int32_t __attribute__((vector_size(32)));
  return select({reinterpret_cast<Word8::Lanes>(reinterpret_cast<SignedLanes>(signs.v) >> 31)}, ifSet, ifClear);
#endif
}

// The first lane in every lane, and the first lane alone.
DEMOPLAYER_WORD_INLINE Word8 firstLaneEverywhere(const Word8& a) {
  return {__builtin_shufflevector(a.v, a.v, 0, 0, 0, 0, 0, 0, 0, 0)};
}
DEMOPLAYER_WORD_INLINE uint32_t firstLane(const Word8& a) { return a.v[0]; }

template <int n>
DEMOPLAYER_WORD_INLINE Word8 shiftRightHalves(const Word8& a) {
  return {reinterpret_cast<Word8::Lanes>(reinterpret_cast<Word8::Halves>(a.v) >> n)};
}
template <int n>
DEMOPLAYER_WORD_INLINE Word8 shiftLeftHalves(const Word8& a) {
  return {reinterpret_cast<Word8::Lanes>(reinterpret_cast<Word8::Halves>(a.v) << n)};
}
// The low half of each lane from a, the high half from b.
DEMOPLAYER_WORD_INLINE Word8 blendHalves(const Word8& a, const Word8& b) {
  return {reinterpret_cast<Word8::Lanes>(__builtin_shufflevector(
      reinterpret_cast<Word8::Halves>(a.v), reinterpret_cast<Word8::Halves>(b.v), 0, 17, 2, 19, 4, 21, 6, 23, 8, 25,
      10, 27, 12, 29, 14, 31))};
}
DEMOPLAYER_WORD_INLINE Word8 addHalves(const Word8& a, const Word8& b) {
  return {reinterpret_cast<Word8::Lanes>(reinterpret_cast<Word8::Halves>(a.v) + reinterpret_cast<Word8::Halves>(b.v))};
}
DEMOPLAYER_WORD_INLINE Word8 mulHalves(const Word8& a, const Word8& b) {
  return {reinterpret_cast<Word8::Lanes>(reinterpret_cast<Word8::Halves>(a.v) * reinterpret_cast<Word8::Halves>(b.v))};
}
// Each lane's two halves times b's, as signed 16-bit numbers, the two
// products summed in the 32-bit lane (one vpmaddwd).
DEMOPLAYER_WORD_INLINE Word8 mulAddHalves(const Word8& a, const Word8& b) {
#if DEMOPLAYER_WORD8_ASM
  Word8::Lanes out;
  asm("vpmaddwd %t[b], %t[a], %t[out]" : [out] "=x"(out) : [a] "x"(a.v), [b] "x"(b.v));
  return {out};
#else
  // The halves sign-extended, then multiplied and added unsigned (modulo
  // 2^32, as the instruction wraps).
  using Lanes = Word8::Lanes;
  using SignedLanes = int32_t __attribute__((vector_size(32)));
  const Lanes aLow = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(a.v << 16) >> 16);
  const Lanes bLow = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(b.v << 16) >> 16);
  const Lanes aHigh = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(a.v) >> 16);
  const Lanes bHigh = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(b.v) >> 16);
  return {aLow * bLow + aHigh * bHigh};
#endif
}
template <int at, int width>
DEMOPLAYER_WORD_INLINE Word8 signedFieldOfHalves(const Word8& a) {
  const Word8::SignedHalves raised = reinterpret_cast<Word8::SignedHalves>(a.v) << (16 - at - width);
  return {reinterpret_cast<Word8::Lanes>(raised >> (16 - width))};
}

// The loads, stores and splats of PixelLanes for the vector-extension words.
template <VectorWord W>
struct VectorWordLanes {
  static constexpr int kCount = static_cast<int>(sizeof(typename W::Lanes) / sizeof(uint32_t));
  DEMOPLAYER_WORD_INLINE static W load(const uint32_t* p) {
    W w;
    std::memcpy(&w.v, p, sizeof w.v);
    return w;
  }
  DEMOPLAYER_WORD_INLINE static void store(uint32_t* p, const W& w) { std::memcpy(p, &w.v, sizeof w.v); }
  DEMOPLAYER_WORD_INLINE static W splat(uint32_t x) { return {typename W::Lanes{} + x}; }
};

template <>
struct PixelLanes<Word8> : VectorWordLanes<Word8> {
  template <class LaneFn>
  DEMOPLAYER_WORD_INLINE static Word8 build(LaneFn lane) {
    return {Word8::Lanes{lane(0), lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), lane(7)}};
  }
  // The same lanes for table reads in place of a gather: each value straight
  // into a register of its own (a load, where lane() reads memory), paired
  // by unpacks, rather than inserted one after another (two operations each).
  template <class LaneFn>
  DEMOPLAYER_WORD_INLINE static Word8 buildByLoads(LaneFn lane) {
    auto one = [&](int at) { return _mm_cvtsi32_si128(static_cast<int>(lane(at))); };
    const __m128i low = _mm_unpacklo_epi64(_mm_unpacklo_epi32(one(0), one(1)), _mm_unpacklo_epi32(one(2), one(3)));
    const __m128i high = _mm_unpacklo_epi64(_mm_unpacklo_epi32(one(4), one(5)), _mm_unpacklo_epi32(one(6), one(7)));
    using Quarter = uint32_t __attribute__((vector_size(16)));
    return {__builtin_shufflevector(reinterpret_cast<Quarter>(low), reinterpret_cast<Quarter>(high), 0, 1, 2, 3, 4, 5,
                                    6, 7)};
  }
#if DEMOPLAYER_WORD8_ASM
  // base[index lane] for each lane, in one gather. Every index must be
  // below 2^16 and lie inside the block the caller has checked; the asm is
  // told it may read the 2^16 words from base (it reads only the eight).
  DEMOPLAYER_WORD_INLINE static Word8 gatherAt(const uint32_t* base, const Word8& index) {
    struct Reach {
      uint32_t words[1 << 16];
    };
    Word8::Lanes out{}, mask = ~Word8::Lanes{};
    asm("vpgatherdd %t[mask], (%[base],%t[index],4), %t[out]"
        : [out] "+&x"(out), [mask] "+&x"(mask)
        : [base] "r"(base), [index] "x"(index.v), "m"(*reinterpret_cast<const Reach*>(base)));
    return {out};
  }
  // The eight bytes, each widened to its lane: one vpmovzxbd.
  DEMOPLAYER_WORD_INLINE static Word8 loadBytes(const uint8_t* p) {
    uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    Word8::Lanes out;
    asm("vpmovzxbd %x[eight], %t[out]" : [out] "=x"(out) : [eight] "x"(Word8::Quads{eight}));
    return {out};
  }
#else
  // The eight bytes in both 128-bit halves, then each widened in place
  // (index 32 is a zero byte): one broadcast and one in-half byte shuffle.
  DEMOPLAYER_WORD_INLINE static Word8 loadBytes(const uint8_t* p) {
    uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    const Word8::Bytes both = reinterpret_cast<Word8::Bytes>(Word8::Quads{eight, eight, eight, eight});
    const Word8::Bytes widened =
        __builtin_shufflevector(both, Word8::Bytes{}, 0, 32, 32, 32, 1, 32, 32, 32, 2, 32, 32, 32, 3, 32, 32, 32,
                                20, 32, 32, 32, 21, 32, 32, 32, 22, 32, 32, 32, 23, 32, 32, 32);
    return {reinterpret_cast<Word8::Lanes>(widened)};
  }
#endif
};
#endif
