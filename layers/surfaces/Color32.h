#pragma once
// One 32-bit colour, the same word as a Layer32bpp pixel: 0xAARRGGBB, bytes
// blue, green, red, alpha in memory order. A Palette is 256 of them.
#include <cstdint>

class Color32 {
 public:
  // All four bytes 0 (the colours of a new colour array are filled in later;
  // starting them at 0 keeps runs reproducible).
  Color32() = default;
  // Each channel clamped to 0..255 (NaN and negative values give 0), then
  // truncated toward zero; alpha 0.
  Color32(float red, float green, float blue);

  // The word as it is.
  void set(uint32_t packed) { word_ = packed; }
  // The low byte of each into its channel; alpha unchanged.
  void set(int red, int green, int blue);
  uint32_t packed() const { return word_; }

  uint8_t blue() const { return static_cast<uint8_t>(word_); }
  uint8_t green() const { return static_cast<uint8_t>(word_ >> 8); }
  uint8_t red() const { return static_cast<uint8_t>(word_ >> 16); }
  uint8_t alpha() const { return static_cast<uint8_t>(word_ >> 24); }

  friend bool operator==(Color32 a, Color32 b) { return a.word_ == b.word_; }

 private:
  uint32_t word_ = 0;
};

static_assert(sizeof(Color32) == 4, "a Color32 is one pixel word");
