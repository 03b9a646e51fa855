#pragma once
// The inner loops of the kernel blur, the antialiasing filter and the
// pattern transitions, on raw 32-bit pixel buffers (pitches in pixels) and
// 8-bit patterns. Callers pass sizes that their buffers hold; the loops check
// nothing. Each loop has a plain per-pixel reference (PixelPath::Reference)
// and a fast path (four pixels per step) that gives the same bits.
#include <cstdint>

#include "layers/surfaces/Color32.h"

// The four-neighbour average of the 32-bit words up, left, right and down:
// each channel the sum of the four channels with their two low bits cleared,
// divided by 4 (one 32-bit add serves the three channels); alpha 0.
constexpr uint32_t fourNeighbourAverage(uint32_t up, uint32_t left, uint32_t right, uint32_t down) {
  return ((up & 0xFCFCFCu) + (left & 0xFCFCFCu) + (right & 0xFCFCFCu) + (down & 0xFCFCFCu)) >> 2;
}

// Every pixel with 1 <= x <= width - 2 and 1 <= y <= height - 2, row by row,
// left to right, from the source's four neighbours; the border is not
// written. Target and source may be one buffer: the pixel above and the one
// to the left have then already been replaced (the fast path runs only for
// distinct buffers). Nothing happens below a width or height of 3.
void smoothLayer4(uint32_t* target, const uint32_t* source, int width, int height);

// The same average for one pixel: the neighbours at -1, +1, -width, +width.
inline void smoothPixel4(uint32_t* target, const uint32_t* source, int width) {
  *target = fourNeighbourAverage(source[-width], source[-1], source[1], source[width]);
}

// The byte twins: each interior byte (1 <= x <= width - 2, 1 <= y <= height
// - 2, rows width bytes apart) = (up + left + right + down) >> 2, walked and
// allowed in one buffer as smoothLayer4; nothing below a width or height of 3.
void smooth8(uint8_t* target, const uint8_t* source, int width, int height);
// One byte from the neighbours at -1, +1, -pitch, +pitch.
inline void smoothPixel8(uint8_t* target, const uint8_t* source, int pitch) {
  *target = static_cast<uint8_t>((source[pitch] + source[-1] + source[1] + source[-pitch]) >> 2);
}

// True when two pixels differ by more than 25 in blue, green or red.
constexpr bool pixelsDiffer(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 25 || d < -25) return true;
  }
  return false;
}

// The edge test of the antialiasing filter on P's memory neighbours L, R
// (the words just before and after P) and U, D (one row above and below).
constexpr bool isEdgePixel(uint32_t left, uint32_t right, uint32_t up, uint32_t down) {
  const bool lu = !pixelsDiffer(left, up), ld = !pixelsDiffer(left, down);
  const bool ru = !pixelsDiffer(right, up), rd = !pixelsDiffer(right, down);
  const bool lr = pixelsDiffer(left, right);
  return (lu && (!ld || lr)) || (ld && (!lu || lr)) || (ru && (!rd || lr)) || (rd && (!ru || lr));
}

// Rows 1 to rows - 2 of a width-wide picture, every column: an edge pixel
// of the source gets the four-neighbour average, any other is copied whole.
// Both hold at least width * rows pixels; in one buffer the pixels before
// have already been replaced (the fast path runs for distinct buffers only).
void antialiasRows(uint32_t* target, const uint32_t* source, int width, int rows);

// For every pixel of `rows` rows of `width` pixels, p the pattern byte
// (pattern pitch `width`), the target pixel at y * targetPitch + x and the
// source pixel at y * sourcePitch + x; thresholds are 0..255.
struct PatternWalk {
  uint32_t* target;
  const uint32_t* source;
  const uint8_t* pattern;
  int targetPitch;
  int sourcePitch;
  int width;
  int rows;
};

// p <= threshold takes the source pixel.
void patternTransitionBool(const PatternWalk& walk, int threshold);
// p > threshold + radius keeps the target, p < threshold - radius takes the
// source; in the band the base (source when p < threshold, else target) is
// added by render operation 33 to glow[128 + p - threshold]. The radius is
// at most 127 (a negative one leaves no band).
void patternTransitionAdd(const PatternWalk& walk, int threshold, int radius, const Color32* glow);
// p > threshold keeps the target, p < threshold - 32 takes the source, in
// between levelOpTable[p - (threshold - 32)] of (source, target).
void patternTransitionAlpha(const PatternWalk& walk, int threshold);
