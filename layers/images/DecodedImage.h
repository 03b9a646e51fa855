#pragma once
// What the image decoders share: the 256-colour table they deliver and the cap
// on the pixel count of a picture, checked in 64 bits before any allocation.
#include <array>
#include <cstdint>

// 256 colours as words 0xAARRGGBB (alpha << 24 | red << 16 | green << 8 | blue):
// the picture decoders deliver alpha 0, the palette of a packed-sprite file its
// stored alpha bytes.
using ColorTable = std::array<uint32_t, 256>;

// The largest picture a decoder accepts: 8192 x 8192 pixels, the largest layer
// a script can use. A header asking for more is refused before allocating.
constexpr uint64_t kMaxImagePixels = uint64_t{8192} * 8192;

// Passed as maxSide where only the pixel count limits a picture.
constexpr int64_t kAnyImageSide = INT64_MAX;

// True when a width x height picture (both at least 1) stays within maxPixels
// and each of its sides within maxSide.
constexpr bool imageSizeAllowed(int64_t width, int64_t height, uint64_t maxPixels, int64_t maxSide = kAnyImageSide) {
  return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide &&
         static_cast<uint64_t>(width) <= maxPixels &&
         static_cast<uint64_t>(height) <= maxPixels / static_cast<uint64_t>(width);
}

// One colour from its three bytes.
constexpr uint32_t packRgb(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }
