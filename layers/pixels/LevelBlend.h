#pragma once
// Every level of the render table (0 keep, 1..31, 32 copy) as one linear
// sum, so that a run whose level changes at every pixel blends with one
// branch-free body instead of a jump per pixel.
//
// Why it is exact: each level's formula (RenderOpFormulas.h) is a sum of
// whole words, S, D and their masked shifts hn(X) = (X & mask) >> n, with
// small integer factors; rewritten with the terms h0 = X, h1 .. h5 of S and
// of D, level k is
//   sum over n = 0..5 of a[k][n] * hn(S) + b[k][n] * hn(D)   (mod 2^32).
// Every channel of a level's result lies in 0..255 and no channel spills
// into another (the formulas are made so; the span tests check every level
// over every pair of channel values), so each channel of that sum is exact on
// its own. That lets the sum be taken in 16-bit halves (two channels per
// half, carries between the halves dropped) and the factors be read per pixel
// from a word: levelBlend gives the formula's bits for every S and D. The
// alpha byte comes from h0 alone (the other terms drop it), which is how a
// level takes D's alpha, S's or none. h0's factors are 0 or 1 and never both
// 1 (every level starts from S, from D or from nothing), so h0's share is
// picked whole, S, D or 0, by two bits of the factor word rather than
// multiplied; the halves of the other terms' sum are added to it as halves.
// (The AVX2 blend takes the same sums as whole numbers in 32-bit lanes
// instead, S's and D's shares of each term added by one multiply-add: each
// channel's total is exact, so nothing carries or borrows past it there
// either.)
//
// The factors are not written by hand: levelFactors<k>() reads them off
// renderOpFormula<k> itself, from the weight that each bit of S and of D has
// in the result (a formula of this kind is a sum of bit weights per channel).
// The table is built at compile time, so a level that did not fit this form
// would stop the build at one of the throws.
#include <array>
#include <concepts>
#include <cstdint>
#include <utility>

#include "layers/pixels/PixelWord16.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/PixelWord8.h"
#include "layers/pixels/RenderOpFormulas.h"

namespace levelblend {
constexpr int kTerms = 6;  // h0 (the word) .. h5
// Where term n's factor sits in each 16-bit half of a factor word (the low
// half holds the factors of S, the high half those of D), as a signed field
// wide enough for the factors the levels use (-3 to 3). h0's factor is the
// top bit of its half (bit 15 for S, bit 31 for D), 0 or 1.
constexpr int kFieldAt[kTerms] = {15, 2, 5, 8, 10, 12};
constexpr int kFieldWidth[kTerms] = {1, 3, 3, 2, 2, 3};

template <int k>
constexpr uint32_t levelFactors() {
  // weight[b]: the blue channel that bit b of one operand alone gives.
  int sourceWeight[8] = {}, destinationWeight[8] = {};
  for (int b = 0; b < 8; ++b) {
    sourceWeight[b] = static_cast<int>(renderOpFormula<k>(uint32_t{1} << b, uint32_t{0}) & 0xFF);
    destinationWeight[b] = static_cast<int>(renderOpFormula<k>(uint32_t{0}, uint32_t{1} << b) & 0xFF);
  }
  // Bit b weighs sum over n <= b of factor[n] * 2^(b - n): peel the factors off from bit 0 up.
  auto half = [](const int (&weight)[8]) {
    uint32_t fields = 0;
    for (int n = 0; n < 8; ++n) {
      const int factor = weight[n] - (n > 0 ? 2 * weight[n - 1] : 0);
      if (n >= kTerms) {
        if (factor != 0) throw "a level needs a term past h5";
        continue;
      }
      if (n == 0) {
        if (factor != 0 && factor != 1) throw "a level's h0 factor is not 0 or 1";
        fields |= static_cast<uint32_t>(factor) << kFieldAt[0];
        continue;
      }
      const int limit = 1 << (kFieldWidth[n] - 1);
      if (factor < -limit || factor >= limit) throw "a level's factor does not fit its field";
      fields |= (static_cast<uint32_t>(factor) & ((1u << kFieldWidth[n]) - 1)) << kFieldAt[n];
    }
    return fields;
  };
  const uint32_t fields = half(sourceWeight) | half(destinationWeight) << 16;
  if ((fields >> 15 & fields >> 31 & 1) != 0) throw "a level takes h0 of both S and D";
  return fields;
}

template <size_t... a>
constexpr std::array<uint32_t, 256> alphaFactorTable(std::index_sequence<a...>) {
  return {levelFactors<static_cast<int>((a + 7) >> 3)>()...};
}

// Adds term n (1..5) of S and D, times its factors, to the two half-sums.
// In `low` (two channels per half) the terms are made one from the last, a
// shift by one and a mask that clears what came in from the byte above; in
// the red and alpha half, red sits at the top of each half of `redAtTop`
// (alpha shifted out), so one shift of each half by 8 + n gives red >> n.
template <int n, class W>
DEMOPLAYER_WORD_INLINE void addTerm(W& lowTerm, const W& redAtTop, const W& factors, W& lowSum, W& highSum) {
  const W factor = signedFieldOfHalves<kFieldAt[n], kFieldWidth[n]>(factors);
  lowTerm = shiftRight<1>(lowTerm) & 0x7F7F7F7Fu;
  lowSum = addHalves(lowSum, mulHalves(lowTerm, factor));
  highSum = addHalves(highSum, mulHalves(shiftRightHalves<8 + n>(redAtTop), factor));
}

#if DEMOPLAYER_HAVE_WORD8
// addTerm for Word8 with S's and D's shares summed by one multiply-add per
// term: `lowSum` gathers the low pair (green * 256 + blue) of the terms in
// whole 32-bit lanes, `redSum` red.
template <int n>
DEMOPLAYER_WORD_INLINE void addTermSummed(Word8& lowTerm, const Word8& redAtTop, const Word8& factors, Word8& lowSum,
                                          Word8& redSum) {
  const Word8 factor = signedFieldOfHalves<kFieldAt[n], kFieldWidth[n]>(factors);
  lowTerm = shiftRight<1>(lowTerm) & 0x7F7F7F7Fu;
  lowSum = lowSum + mulAddHalves(lowTerm, factor);
  redSum = redSum + mulAddHalves(shiftRightHalves<8 + n>(redAtTop), factor);
}

template <size_t... n>
DEMOPLAYER_WORD_INLINE void addTermsSummed(Word8& lowTerm, const Word8& redAtTop, const Word8& factors, Word8& lowSum,
                                           Word8& redSum, std::index_sequence<n...>) {
  (addTermSummed<static_cast<int>(n) + 1>(lowTerm, redAtTop, factors, lowSum, redSum), ...);
}
#endif

template <class W, size_t... n>
DEMOPLAYER_WORD_INLINE void addTerms(W& lowTerm, const W& redAtTop, const W& factors, W& lowSum, W& highSum,
                                     std::index_sequence<n...>) {
  (addTerm<static_cast<int>(n) + 1>(lowTerm, redAtTop, factors, lowSum, highSum), ...);
}
}  // namespace levelblend

// kAlphaFactors[a]: the factor word of alphaOpTable[a], level (a + 7) >> 3.
inline constexpr std::array<uint32_t, 256> kAlphaFactors =
    levelblend::alphaFactorTable(std::make_index_sequence<256>());

// renderOpFormula<k>(s, d) for the level k whose factor word is `factors`,
// lane by lane, with one body for every level.
template <class W>
DEMOPLAYER_WORD_INLINE W levelBlend(const W& s, const W& d, const W& factors) {
  // Each lane pairs a half of S with the same half of D: `low` holds blue and
  // green of S (low half) and of D (high half), `high` red and alpha.
  using namespace levelblend;
  const W low = blendHalves(s, shiftLeft<16>(d));
  const W high = blendHalves(shiftRight<16>(s), d);
  const W zero = PixelLanes<W>::splat(0);
  // h0's share: S where bit 15 is set, D where bit 31 is.
  const W whole = selectBySign(shiftLeft<16>(factors), s, selectBySign(factors, d, zero));
  // Terms 1..5 hold no alpha: in the red and alpha half only red goes on.
  W lowSum = zero, highSum = zero, lowTerm = low;
#if DEMOPLAYER_HAVE_WORD8
  if constexpr (std::same_as<W, Word8>) {
    // The sums as whole numbers in 32-bit lanes: S's and D's shares of each
    // term added by the multiply-add, green * 256 + blue in lowSum and red in
    // highSum. Each channel's total with h0's share lies in 0..255, so
    // adding them to `whole` carries and borrows nothing past the channel
    // (the sum is linear in the channels, and those are exact).
    addTermsSummed(lowTerm, shiftLeftHalves<8>(high), factors, lowSum, highSum, std::make_index_sequence<kTerms - 1>());
    return whole + lowSum + shiftLeft<16>(highSum);
  }
#endif
  addTerms(lowTerm, shiftLeftHalves<8>(high), factors, lowSum, highSum, std::make_index_sequence<kTerms - 1>());
  // S's share and D's share of each half, added, then h0's share; nothing
  // carries between the halves. (Adding highSum whole to its shifted copy:
  // the low half is highSum's low half plus 0, so nothing carries into the
  // high half.)
  return addHalves(whole, blendHalves(lowSum + shiftRight<16>(lowSum), highSum + shiftLeft<16>(highSum)));
}

#if DEMOPLAYER_HAVE_WORD16
namespace levelblend {
// The factor words of levels 0..31 split for the sixteen-lane blend, which
// looks each pixel's factors up by its level with one two-register permute
// per term (in place of a gather of factor words and the field extractions):
// term[n][k] holds term n's factors of level k as whole signed halves (S's
// in the low half, D's in the high one); takesSource and takesDestination
// are all ones where level k's h0 share is S or D. The permute reads level
// 32 as level 0 (it takes the index modulo 32); the blend puts S in place of
// what those lanes give.
struct LevelLookups {
  alignas(64) uint32_t term[kTerms][32];
  alignas(64) uint32_t takesSource[32];
  alignas(64) uint32_t takesDestination[32];
};

template <size_t... n>
constexpr void splitTerms(LevelLookups& lookups, int level, uint32_t fields, std::index_sequence<n...>) {
  ((lookups.term[n + 1][level] = signedFieldOfHalves<kFieldAt[n + 1], kFieldWidth[n + 1]>(fields)), ...);
}

inline constexpr LevelLookups kLevelLookups = [] {
  LevelLookups lookups{};
  for (int level = 0; level < 32; ++level) {
    const uint32_t fields = kAlphaFactors[static_cast<size_t>(8 * level)];  // alpha 8k is level k
    splitTerms(lookups, level, fields, std::make_index_sequence<kTerms - 1>());
    lookups.takesSource[level] = (fields >> 15 & 1) != 0 ? ~0u : 0u;
    lookups.takesDestination[level] = (fields >> 31) != 0 ? ~0u : 0u;
  }
  return lookups;
}();

// table[index lane] for each lane, index taken modulo 32 (one vpermt2d).
DEMOPLAYER_WORD_INLINE Word16 lookUp(const uint32_t (&table)[32], const Word16::Lanes& index) {
#if defined(__clang__)
  // Clang has no shuffle by a run-time index: the lanes one by one.
  Word16::Lanes out{};
  for (int lane = 0; lane < 16; ++lane) out[lane] = table[index[lane] & 31];
  return {out};
#else
  Word16::Lanes low, high;
  std::memcpy(&low, table, sizeof low);
  std::memcpy(&high, table + 16, sizeof high);
  return {__builtin_shuffle(low, high, index)};
#endif
}

// Adds term t (1..5) of S and D, times each pixel's factors, to the two
// half-sums, as addTerm does.
template <int t>
DEMOPLAYER_WORD_INLINE void addTermByLevel(const Word16::Lanes& low, const Word16::Halves& redAtTop,
                                           const Word16::Lanes& levels, Word16::Halves& lowSum,
                                           Word16::Halves& highSum) {
  using Halves = Word16::Halves;
  const Halves factor = reinterpret_cast<Halves>(lookUp(kLevelLookups.term[t], levels).v);
  // h_t of each byte of the low pair: the word shifted by t, what came in
  // from the byte above cleared.
  const Halves lowTerm = reinterpret_cast<Halves>((low >> t) & ((0xFFu >> t) * 0x01010101u));
  lowSum += lowTerm * factor;
  highSum += (redAtTop >> (8 + t)) * factor;
}

template <size_t... n>
DEMOPLAYER_WORD_INLINE void addTermsByLevel(const Word16::Lanes& low, const Word16::Halves& redAtTop,
                                            const Word16::Lanes& levels, Word16::Halves& lowSum,
                                            Word16::Halves& highSum, std::index_sequence<n...>) {
  (addTermByLevel<static_cast<int>(n) + 1>(low, redAtTop, levels, lowSum, highSum), ...);
}
}  // namespace levelblend

// levelBlend for sixteen pixels given their levels (0..32) rather than
// their factor words: the same sums, the factors looked up by level.
DEMOPLAYER_WORD_INLINE Word16 levelBlendByLevel(const Word16& s, const Word16& d, const Word16& levels) {
  using namespace levelblend;
  using Lanes = Word16::Lanes;
  using Halves = Word16::Halves;
  const Lanes low = (s.v & 0xFFFFu) | (d.v << 16);
  const Lanes high = (s.v >> 16) | (d.v & 0xFFFF0000u);
  const Lanes takesSource = lookUp(kLevelLookups.takesSource, levels.v).v;
  const Lanes takesDestination = lookUp(kLevelLookups.takesDestination, levels.v).v;
  const Lanes whole = (s.v & takesSource) | (d.v & takesDestination);
  Halves lowSum{}, highSum{};
  addTermsByLevel(low, reinterpret_cast<Halves>(high) << 8, levels.v, lowSum, highSum,
                  std::make_index_sequence<kTerms - 1>());
  const Lanes lowPair = reinterpret_cast<Lanes>(lowSum), highPair = reinterpret_cast<Lanes>(highSum);
  const Lanes terms = ((lowPair + (lowPair >> 16)) & 0xFFFFu) | ((highPair + (highPair << 16)) & 0xFFFF0000u);
  const Lanes blended = reinterpret_cast<Lanes>(reinterpret_cast<Halves>(whole) + reinterpret_cast<Halves>(terms));
  const Lanes copies = reinterpret_cast<Lanes>(levels.v == 32u);
  return {(s.v & copies) | (blended & ~copies)};
}
#endif
