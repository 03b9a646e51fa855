#pragma once
// Box sums: each output is the sum of a window of consecutive source pixels
// (or bytes) along a row or down a column, per colour channel, turned into
// the output through a byte table or an exact multiply. The running sums
// add the entering pixel and drop the leaving one per step, every channel
// in a 16-bit lane (alpha's lane too, never used), so a window holds at most
// 256 pixels. The box sums of the pixel library and the passes of the linear
// blur (effects2d/BlurEngines) run on the same two loops below.
#include <algorithm>
#include <cstddef>
#include <cstdint>

// The box sums of the pixel library, on width x height pictures (rows width
// elements apart). Per row, for x from r to width - r - 1: each colour
// channel of dst[x] = table[the sum of that channel over src[x - r + 1 ..
// x + r]]; the alpha byte of the result is 0 (the library leaves it
// undefined). The r pixels at each end of a row are not written. The column
// twins do the same down each column over rows y - r + 1 .. y + r; the byte
// twins store table[the sum of 2r bytes]. The table holds 510 * r + 1 bytes.
// Nothing is written when r is below 1 or the pass is shorter than 2r + 1
// (so a radius larger than half the row writes nothing), nor for a width or
// height below 1. When dst and src overlap the plain reference runs, in
// order; otherwise the pixel path picks the running sums (radius up to 128)
// or the reference.
void boxSumRows32(uint32_t* dst, const uint32_t* src, int width, int height, int r, const uint8_t* table);
void boxSumColumns32(uint32_t* dst, const uint32_t* src, int width, int height, int r, const uint8_t* table);
void boxSumRows8(uint8_t* dst, const uint8_t* src, int width, int height, int r, const uint8_t* table);
void boxSumColumns8(uint8_t* dst, const uint8_t* src, int width, int height, int r, const uint8_t* table);

// The multiply form of trunc(s * q), q = 1 / (2r) rounded to single
// precision (the linear blur's divide table): (s * multiplier) >> shift
// gives the same for every s from 0 to 510 r, r from 1 to 64 (the blur
// tests check every s). Either q >= 1 / (2r), and then trunc(s * q) =
// floor(s / 2r) over that range, or q < 1 / (2r), and then it is one less at
// the multiples of 2r; in both cases the multipliers M / 2^shift that give
// it fill an interval at least 2^-shift wide once 2^shift >= 2r (512 r - 1),
// and the one below is its lowest whole M.
struct BoxDivide {
  uint32_t multiplier = 1;
  int shift = 0;  // 16 or more
};
constexpr BoxDivide boxDivideFor(int r) {
  int shift = 16;
  while ((int64_t{1} << shift) < 2 * int64_t{r} * (512 * int64_t{r} - 1)) ++shift;
  const int64_t scale = int64_t{1} << shift;
  const double q = static_cast<float>(1.0 / (2.0 * r));
  if (q * (2.0 * r) >= 1.0) return {static_cast<uint32_t>((scale + 2 * r - 1) / (2 * r)), shift};
  // The lowest M with M / 2^shift >= 254 / (508 r + 1), the bound set by s = 2r * 254 + 1.
  return {static_cast<uint32_t>((254 * scale + 508 * int64_t{r}) / (508 * int64_t{r} + 1)), shift};
}

// What a pass stores: 32-bit pixels whose colour channels are the sums
// through the multiply form or through a table (alpha 0), or bytes through a
// table.
struct BoxOutput {
  enum Kind { Divide32, Table32, Table8 } kind;
  BoxDivide divide{};
  const uint8_t* table = nullptr;
};

// The row loop: out element k (0 <= k < count) from the window of in
// elements k .. k + window - 1 (window 1..256); reads in elements 0 .. count
// + window - 2. Elements are 4-byte pixels or bytes, by the output's kind.
void boxRowSums(uint8_t* out, const uint8_t* in, int count, int window, const BoxOutput& output);

namespace boxsums {
// The column pass works in strips of at most this many bytes of a row, its
// sums on the stack.
constexpr int kStripBytes = 4096;
// sums[b] += row[b] for `bytes` bytes.
void accumulate(uint16_t* sums, const uint8_t* row, int bytes);
// One output row: out = the output of sums; then, when entering is not
// null, sums += entering - leaving, byte by byte.
void columnStep(uint8_t* out, uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, int bytes,
                const BoxOutput& output);
}  // namespace boxsums

// The column loop: output row k (0 <= k < count) at out + k * outPitch
// bytes, rowBytes bytes, from the window of source rows first + k .. first
// + k + window - 1 (window 1..256), rowAt(position) giving a row's first
// byte; rows first .. first + count + window - 2 are read.
template <class RowAt>
void boxColumnSums(uint8_t* out, size_t outPitch, int rowBytes, int first, int count, int window, RowAt rowAt,
                   const BoxOutput& output) {
  uint16_t sums[boxsums::kStripBytes];
  for (int from = 0; from < rowBytes; from += boxsums::kStripBytes) {
    const int bytes = std::min(boxsums::kStripBytes, rowBytes - from);
    std::fill_n(sums, bytes, uint16_t{0});
    for (int position = first; position < first + window; ++position)
      boxsums::accumulate(sums, rowAt(position) + from, bytes);
    for (int k = 0; k < count; ++k) {
      const uint8_t* entering = k + 1 < count ? rowAt(first + k + window) + from : nullptr;
      boxsums::columnStep(out + k * outPitch + from, sums, entering, rowAt(first + k) + from, bytes, output);
    }
  }
}
