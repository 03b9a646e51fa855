/*
 * Fills 256 x 256 tables, either column by column as linear colour ramps or entry by entry as
 * products of two palettes. For a ramp, stepToward works out the change per row, and rampColumn
 * writes the running colour through entryOf before adding that change. The caller owns the
 * accumulator, so one column can be built from consecutive ramps.
 */
#include "effects2d/LookupTableKernels.h"

#include <cstddef>

#include "core/FloatConversion.h"

namespace {
constexpr int kSide = 256;

// The three channels of a colour, as floats.
struct Channels {
  explicit Channels(Color32 c) : value{float(c.red()), float(c.green()), float(c.blue())} {}
  float value[3];
};

// Each step is taken from the byte channels in double, then held in single precision.
Channels stepToward(const Channels& from, const Channels& to, double steps) {
  Channels step(Color32{});
  for (int c = 0; c < 3; ++c)
    step.value[c] = static_cast<float>((static_cast<double>(to.value[c]) - from.value[c]) / steps);
  return step;
}

// Channels are shifted in red first, giving 0x00RRGGBB; the mask keeps one channel from spilling
// into the next.
uint32_t entryOf(const Channels& accumulator) {
  uint32_t word = 0;
  for (int c = 0; c < 3; ++c) word = word << 8 | (static_cast<uint32_t>(truncToIntOrMin(accumulator.value[c])) & 0xFFu);
  return word;
}

// Rows first .. last - 1 of column i: each takes the accumulator, which then grows by step.
void rampColumn(uint32_t* table, int column, int first, int last, Channels& accumulator, const Channels& step) {
  for (int s = first; s < last; ++s) {
    table[static_cast<size_t>(s) * kSide + column] = entryOf(accumulator);
    for (int c = 0; c < 3; ++c) accumulator.value[c] += step.value[c];
  }
}
}  // namespace

void fillShadingLut(uint32_t* table, const Color32* palette, Color32 begin, Color32 end) {
  const Channels from(begin), to(end);
  for (int i = 0; i < kSide; ++i) {
    const Channels middle(palette[i]);
    Channels accumulator = from;
    rampColumn(table, i, 0, kSide / 2, accumulator, stepToward(from, middle, 128.0));
    // Goes on from the accumulator left by the first ramp, so the two calls must stay in this
    // order. With begin 0, palette 255 and end 0, row 128 stores 255 and row 255 stores 1, one
    // step short of end.
    rampColumn(table, i, kSide / 2, kSide, accumulator, stepToward(middle, to, 128.0));
  }
}

void fillShadingLutPalette(uint32_t* table, const Color32* first, const Color32* second) {
  for (int s = 0; s < kSide; ++s)
    for (int i = 0; i < kSide; ++i) {
      const uint32_t red = first[s].red() * second[i].red() & 0xFFu;
      const uint32_t green = first[s].green() * second[i].green() & 0xFFu;
      const uint32_t blue = first[s].blue() * second[i].blue() & 0xFFu;
      table[static_cast<size_t>(s) * kSide + i] = red << 16 | green << 8 | blue;
    }
}

void fillAlphaLut(uint32_t* table, const Color32* first, const Color32* second) {
  for (int i = 0; i < kSide; ++i) {
    const Channels from(first[i]);
    Channels accumulator = from;
    // Row 255 has taken 255 of the 256 steps: from 0 toward 255 it stores 254.
    rampColumn(table, i, 0, kSide, accumulator, stepToward(from, Channels(second[i]), 256.0));
  }
}
