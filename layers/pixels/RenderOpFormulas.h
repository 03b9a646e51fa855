#pragma once
// The 36 render operations, written once as templates over the word type, so
// the same formula serves the per-pixel table entries (uint32_t) and the
// four-pixel fast spans (Word4). These formulas are the definition of every
// combine in the player: blends by k/32 are sums of masked shifts of the
// packed pixel, never a per-channel multiply, and every result is defined bit
// for bit (all arithmetic on 32-bit words, wrapping).
//
// S is the source pixel, D the destination pixel, both 0xAARRGGBB.
#include <cstdint>

#include "layers/pixels/PixelWord4.h"

namespace renderformula {
// Each drops the alpha byte and divides the three colour channels by a power
// of two, truncating, with no carry between channels.
template <class W> DEMOPLAYER_WORD_INLINE constexpr W h1(const W& x) { return shiftRight<1>(x & 0xFEFEFEu); }
template <class W> DEMOPLAYER_WORD_INLINE constexpr W h2(const W& x) { return shiftRight<2>(x & 0xFCFCFCu); }
template <class W> DEMOPLAYER_WORD_INLINE constexpr W h3(const W& x) { return shiftRight<3>(x & 0xF8F8F8u); }
template <class W> DEMOPLAYER_WORD_INLINE constexpr W h4(const W& x) { return shiftRight<4>(x & 0xF0F0F0u); }
template <class W> DEMOPLAYER_WORD_INLINE constexpr W h5(const W& x) { return shiftRight<5>(x & 0xE0E0E0u); }
// About 3c / 32 per channel.
template <class W> DEMOPLAYER_WORD_INLINE constexpr W t3(const W& x) { return shiftRight<4>(x & 0xE0E0E0u) + h5(x); }
}  // namespace renderformula

// Operation k of the render table: 0 keep, 1..31 level k (about k/32 of the
// way from D to S), 32 copy, 33 and 34 add and subtract on seven-bit channels
// with carry tricks, 35 wrapping add.
// Always inlined and by reference, as the word functions are (PixelWord4.h),
// so that the AVX2 loops never pass an eight-pixel word across a call.
template <int k, class W>
DEMOPLAYER_WORD_INLINE constexpr W renderOpFormula(const W& s, const W& d) {
  using namespace renderformula;
  constexpr uint32_t m2 = 0xFCFCFCu;  // the colour channels with their two low bits dropped
  static_assert(k >= 0 && k <= 35, "render operations are 0 to 35");
  if constexpr (k == 0) return d;
  else if constexpr (k == 1) return d - h5(d) + h5(s);
  else if constexpr (k == 2) return d - h4(d) + h4(s);
  else if constexpr (k == 3) return d - (h4(d) + h5(d)) + (h4(s) + h5(s));
  else if constexpr (k == 4) return d - h3(d) + h3(s);
  else if constexpr (k == 5) return d - (h3(d) + h5(d)) + (h3(s) + h5(s));
  else if constexpr (k == 6) return d - (h3(d) + h4(d)) + (h3(s) + h4(s));
  else if constexpr (k == 7) return d - (h2(d) - h5(d)) + (h2(s) - h5(s));
  else if constexpr (k == 8) return shiftRight<2>((s & m2) + (d & m2) + (d & m2) + (d & m2));
  else if constexpr (k == 9) return d - (h2(d) + h5(d)) + (h2(s) + h5(s));
  else if constexpr (k == 10) return d - (h2(d) + h4(d)) + (h2(s) + h4(s));
  else if constexpr (k == 11) return d - (h1(d) - (h3(d) + h5(d))) + (h1(s) - (h3(s) + h5(s)));
  else if constexpr (k == 12) return h1(d) + h3(d) + h2(s) + h3(s);
  else if constexpr (k == 13) return h1(d) + t3(d) + h1(s) - t3(s);
  else if constexpr (k == 14) return h1(d) + h4(d) + h1(s) - h4(s);
  else if constexpr (k == 15) return h1(d) + h5(d) + h1(s) - h5(s);
  else if constexpr (k == 16) return shiftRight<1>((s & 0xFEFEFEu) + (d & 0xFEFEFEu));
  else if constexpr (k == 17) return h1(d) - h5(d) + h1(s) + h5(s);
  else if constexpr (k == 18) return h1(d) - h4(d) + h1(s) + h4(s);
  else if constexpr (k == 19) return h1(d) - t3(d) + h1(s) + t3(s);
  else if constexpr (k == 20) return h2(d) + h3(d) + h1(s) + h3(s);
  else if constexpr (k == 21) return s - (h1(s) - (h3(s) + h5(s))) + (h1(d) - (h3(d) + h5(d)));
  else if constexpr (k == 22) return (s & 0xFEFEFEu) - (h2(s) + h4(s)) + (h2(d) + h4(d));
  else if constexpr (k == 23) return s - (h2(s) + h5(s)) + (h2(d) + h5(d));
  else if constexpr (k == 24) return shiftRight<2>((s & m2) + (s & m2) + (s & m2) + (d & m2));
  else if constexpr (k == 25) return s - (h2(s) - h5(s)) + (h2(d) - h5(d));
  else if constexpr (k == 26) return (s & 0xFEFEFEu) - (h3(s) + h4(s)) + (h3(d) + h4(d));
  else if constexpr (k == 27) return s - (h3(s) + h5(s)) + (h3(d) + h5(d));
  else if constexpr (k == 28) return s - h3(s) + h3(d);
  else if constexpr (k == 29) return s - (h4(s) + h5(s)) + (h4(d) + h5(d));
  else if constexpr (k == 30) return s - h4(s) + h4(d);
  else if constexpr (k == 31) return s - h5(s) + h5(d);
  else if constexpr (k == 32) return s;
  else if constexpr (k == 33) {
    // Seven-bit add: a byte that overflowed becomes 0xFE (0xFF when the byte
    // below overflowed too) and keeps its carry in the byte above.
    W sum = (s & 0xFEFEFEFEu) + (d & 0xFEFEFEFEu);
    W carries = sum & 0x01010101u;
    return sum | (carries - shiftRight<7>(carries));
  } else if constexpr (k == 34) {
    // Seven-bit subtract: a byte that went below 0 becomes 0 (1 when the byte
    // below borrowed too); the borrow stays in the byte above.
    W diff = (d & 0xFEFEFEFEu) - (s & 0xFEFEFEFEu);
    W borrows = diff & 0x01010101u;
    return andNot(diff, borrows - shiftRight<7>(borrows));
  } else {
    return s + d;  // 35: carries cross channels, the one out of alpha is lost
  }
}
