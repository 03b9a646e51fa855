#pragma once
// The radial blur's pass over a picture by blocks of pixels, on the fast
// pixel paths (AVX-512 with VBMI, AVX2, SSE2); RadialBlurEngine keeps the
// plain pixel-by-pixel walk beside it as the reference.
//
// The pass is in place and in a fixed order (four quadrants, each row by row
// outward from the centre, each row outward too), so a sample may be a pixel
// the pass has already rewritten. Within one row of a quadrant only that
// row's pixels change, so a sample in any other row holds one value for the
// whole row: the row's pixels are independent and go by blocks of 4, 8 or
// 16. A sample in the row itself (the rows whose vertical step is 0) depends
// on the pixels before it in the walk; a block goes whole only when none of
// its pixels samples a pixel of the same block walked before it (a sample
// farther back than the block, or not yet walked, is already what the
// reference reads). Every other block goes pixel by pixel in the walk's order.
//
// A block's samples lie on one row; where they span no more than the block
// (the steps of a smoothness of 1 and more) they are one load of the sample
// row and a permute, else one load each.
//
// The blend table (511 entries, single-precision sums) has no closed form, so
// every path reads it exactly: the VBMI path as a 512-byte table in eight
// registers. The AVX2 and SSE2 paths have no byte table of that size; they
// take the table as a multiply on 16-bit channels where one fits it
// (RadialMultiplyForm: most intensities), SSE2 also with up to four entries
// held apart; some intensities, such as exactly 0.3 or 0.6, have dozens of
// entries off any multiply. Most of those lie in one stretch of differences
// per sign, where the sums fall just below whole numbers: both paths take
// them as a second multiply inside that stretch (RadialRangeForm, compares
// and selects only). For the rest AVX2 takes the multiply less a correction
// of 0 or 1 read from a 256-bit map per sign with byte shuffles
// (RadialCorrectedForm), and SSE2, which has no byte shuffle, goes pixel by
// pixel.
#include <cstdint>
#include <vector>

// Pixel d moved toward sample s: each of blue, green and red becomes
// (d + blend[s - d]) mod 256 (blend indexed by the difference + 255), alpha 0.
inline uint32_t radialBlendPixel(uint32_t s, uint32_t d, const int* blend) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int dc = static_cast<int>((d >> shift) & 0xFF);
    const int sc = static_cast<int>((s >> shift) & 0xFF);
    out |= static_cast<uint32_t>((dc + blend[sc - dc + 255]) & 0xFF) << shift;
  }
  return out;
}

// The blend table as ((|k| * multiplier) >> 16), negated for k below 0 (one
// multiplier for both signs, or each its own), but for up to kMaxExceptions
// entries held apart; or, where every entry is k itself (intensity 1), the
// sample's colour.
struct RadialMultiplyForm {
  static constexpr int kMaxExceptions = 4;
  // False when no multiply fits the table within kMaxExceptions entries.
  bool fit(const int* blend);

  bool copy = false;
  uint16_t positive = 0;
  uint16_t negative = 0;
  int exceptionCount = 0;
  // Entry k = (below ? -magnitude : magnitude) is value; unused rows repeat the last.
  uint8_t exceptionMagnitude[kMaxExceptions] = {};
  bool exceptionBelow[kMaxExceptions] = {};
  uint8_t exceptionValue[kMaxExceptions] = {};
};

// The blend table as ((|k| * multiplier) >> 16) less a correction of 0 or 1
// (a bit of the sign's 256-bit map), negated for k below 0: the AVX2 path's
// form for the tables with more exceptions than the multiply form holds.
struct RadialCorrectedForm {
  // False when a correction would be other than 0 or 1.
  bool fit(const int* blend);

  uint16_t positive = 0;
  uint16_t negative = 0;
  uint8_t upBits[32] = {};    // bit a: the entry of k = a is one less
  uint8_t downBits[32] = {};  // bit a: the entry of k = -a is one less in magnitude
};

// The blend table as ((|k| * multiplier) >> 16), negated for k below 0, the
// multiplier `inside` where |k| lies in its sign's range and `outside`
// elsewhere (a range is empty when from > to): the form of the tables whose
// entries off one multiply lie in one stretch per sign.
struct RadialRangeForm {
  // False when no such form gives every entry.
  bool fit(const int* blend);

  uint16_t outside = 0;
  uint16_t inside = 0;
  uint8_t upFrom = 255, upTo = 0;      // the range of |k| for k above 0
  uint8_t downFrom = 255, downTo = 0;  // the range of |k| for k below 0
};

// One block of a row segment: pixels x0 .. x0 + count - 1.
struct RadialBlock {
  int x0 = 0;
  int count = 0;
  int base = 0;                // where the block's sample load starts on the sample row
  bool spread = false;         // the samples span more than the block: one load each
  bool selfDependent = false;  // on a row sampling itself, a pixel samples one walked before it in the block
};

// The blocks of one side of the centre (walked right from centerX, or left
// from centerX - 1) and each pixel's sample column, lanes per block.
struct RadialSide {
  std::vector<RadialBlock> blocks;
  std::vector<int32_t> sampleX;  // block b's lanes at b * lanes; unused lanes repeat the block's first sample
  std::vector<int32_t> permute;  // sampleX - the block's base (0 where the samples spread)
  int blockCount = 0;
  int fullBlocks = 0;  // all but a short last one
  bool anySpread = false;
  bool shiftable = false;  // every full block's lane j samples word j or j - 1 of its load (the SSE2 path's fetch)
  bool walksLeft = false;
};

// The per-frame plan of the pass and the pass itself. Sized for a width at
// construction; planning and drawing allocate nothing.
class RadialBlurPasses {
 public:
  explicit RadialBlurPasses(int width);
  // Plans the blocks for the current path (lanes 16, 8 or 4), from the step
  // table toward centerX (offsetX indexed by x - centerX + width, every sample
  // inside the row) and the blend table (511 entries); the table's forms are
  // fitted again only when it differs from the last one.
  void plan(int centerX, const int* offsetX, const int* blend);
  // One quadrant: rows yFrom, yFrom + yStep, ... up to yEnd (excluded), on the
  // right side of the centre or the left; rowStepAt[y] is row y's vertical
  // step in words (its sample row inside the picture).
  void run(uint32_t* pixels, int yFrom, int yEnd, int yStep, const int* rowStepAt, bool rightSide) const;

 private:
  void planSide(RadialSide& side, int centerX, const int* offsetX) const;

  int width_;
  int lanes_ = 4;
  RadialSide right_;
  RadialSide left_;
  const int* blend_ = nullptr;
  RadialMultiplyForm multiply_;
  bool multiplies_ = false;
  RadialRangeForm range_;
  bool ranges_ = false;
  RadialCorrectedForm corrected_;
  bool corrects_ = false;
  int fittedBlend_[511] = {};  // the table the forms were fitted to, for lanes fittedLanes_
  int fittedLanes_ = 0;
  alignas(64) uint8_t blendBytes_[512] = {};  // the VBMI path's table: [u] for s >= d, [256 + u] for s < d, u = (s - d) mod 256
};
