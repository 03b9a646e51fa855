#pragma once
// Sixteen packed 32-bit pixels, the AVX-512 twin of Word8 (see PixelWord8.h,
// whose lane-wise operators serve it too), with what the alpha-map loop
// uses. Like Word8 it is written with the compiler's vector extensions, so
// the word templates instantiate for it anywhere; it becomes AVX-512 code
// inside a function compiled for AVX-512 (target with flatten, chosen at run
// time when the processor has it), and stays correct, if slow, wherever the
// compiler does not inline it there. Every function is always inlined and
// takes words by reference, so no Word16 ever crosses a call.
#include <cstdint>
#include <cstring>

#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/PixelWord8.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define DEMOPLAYER_HAVE_WORD16 1

struct Word16 {
  using Lanes = uint32_t __attribute__((vector_size(64)));
  using SignedLanes = int32_t __attribute__((vector_size(64)));
  using Halves = uint16_t __attribute__((vector_size(64)));
  using Quads = uint64_t __attribute__((vector_size(64)));
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  static constexpr bool kVectorWord = true;
  Lanes v;
};

// DEMOPLAYER_WORD16_ASM: as with Word8, a few words are written as AVX-512
// assembly where the vector extensions give poor code; it needs the word in
// a 64-byte register, which only optimised gcc builds (inlining every Word16
// function into the AVX-512 loops) give. Unoptimised ones take the portable
// forms, and so does clang (see DEMOPLAYER_WORD8_ASM).
#if defined(__OPTIMIZE__) && !defined(__clang__)
#define DEMOPLAYER_WORD16_ASM 1
#endif

DEMOPLAYER_WORD_INLINE bool allLanesZero(const Word16& a) {
#if DEMOPLAYER_WORD16_ASM
  bool zero;
  asm("vptestmd %[a], %[a], %%k7\n\tkortestw %%k7, %%k7" : "=@ccz"(zero) : [a] "v"(a.v) : "k7");
  return zero;
#else
  const Word16::Quads q = reinterpret_cast<Word16::Quads>(a.v);
  const Word16::Quads folded = q | __builtin_shufflevector(q, q, 4, 5, 6, 7, 0, 1, 2, 3);
  return (folded[0] | folded[1] | folded[2] | folded[3]) == 0;
#endif
}
// The first lane in every lane, and the first lane alone.
DEMOPLAYER_WORD_INLINE Word16 firstLaneEverywhere(const Word16& a) {
  return {__builtin_shufflevector(a.v, a.v, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)};
}
DEMOPLAYER_WORD_INLINE uint32_t firstLane(const Word16& a) { return a.v[0]; }

template <>
struct PixelLanes<Word16> : VectorWordLanes<Word16> {
  template <class LaneFn>
  DEMOPLAYER_WORD_INLINE static Word16 build(LaneFn lane) {
    return {Word16::Lanes{lane(0), lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), lane(7), lane(8), lane(9),
                          lane(10), lane(11), lane(12), lane(13), lane(14), lane(15)}};
  }
  // The sixteen bytes, each widened to its lane (one vpmovzxbd).
  DEMOPLAYER_WORD_INLINE static Word16 loadBytes(const uint8_t* p) {
    Word16::Bytes16 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
#if DEMOPLAYER_WORD16_ASM
    Word16::Lanes out;
    asm("vpmovzxbd %[bytes], %[out]" : [out] "=v"(out) : [bytes] "x"(bytes));
    return {out};
#else
    return {__builtin_convertvector(bytes, Word16::Lanes)};
#endif
  }
};
#endif
