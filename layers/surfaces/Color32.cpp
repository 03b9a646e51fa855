/*
 * Packs separate channels into the colour word: the float constructor saturates them, while the
 * integer setter keeps their low bytes, so 256 becomes 255 in the first and 0 in the second.
 */
#include "layers/surfaces/Color32.h"

#include <cmath>

namespace {
uint32_t clampedChannel(float value) {
  if (!(value > 0.0f)) return 0;  // negative, zero and NaN
  if (value >= 255.0f) return 255;
  return static_cast<uint32_t>(value);
}
}  // namespace

Color32::Color32(float red, float green, float blue)
    : word_((clampedChannel(red) << 16) | (clampedChannel(green) << 8) | clampedChannel(blue)) {}

void Color32::set(int red, int green, int blue) {
  word_ = (word_ & 0xFF000000u) | ((static_cast<uint32_t>(red) & 0xFF) << 16) |
          ((static_cast<uint32_t>(green) & 0xFF) << 8) | (static_cast<uint32_t>(blue) & 0xFF);
}
