#pragma once
// The pixel loops of the filters and of the switch-off noise: each takes raw
// buffers and counts that the caller has already limited to what every layer
// of the call holds, and trusts them. The per-pixel loops have a plain
// reference beside their fast path, picked once per call (layers/pixels/PixelPath.h).
#include <array>
#include <cstdint>

// Pixel scrambling: one displacement per pixel index modulo 4096.
constexpr int kScrambleEntries = 4096;
using ScrambleTable = std::array<int32_t, kScrambleEntries>;

// The displacements for rows `width` pixels apart, from a 16-bit generator
// that starts at 1: per entry a whole-radian direction (0 to 6) and a radius
// from `minRadius` toward `maxRadius`; entry = trunc(sin a * r) * width + trunc(cos a * r).
void buildScrambleTable(ScrambleTable& table, int width, int minRadius, int maxRadius);
// dst[i] = src[(i + table[i mod 4096]) mod n] for i < n, with a true modulo,
// so no displacement reads outside the n pixels. n >= 0. Runs in index
// order on every path, so in place it gives the same picture on each.
void scramblePixels(uint32_t* dst, const uint32_t* src, int n, const ScrambleTable& table);

// Pixelisation in 8 x 8 blocks, 4 x 4 quarters and 2 x 2 cells, chosen by the
// pattern byte at each one's top-left pixel (<= 64, <= 128, <= 192 flatten a
// block, a quarter, a cell to its top-left source pixel; above 192 the cell
// keeps the source). Blocks, quarters and cells are cut at the right and
// bottom edges. All three buffers hold width * height elements at pitch
// width; dst may be src.
struct PixelizeView {
  uint32_t* dst = nullptr;
  const uint32_t* src = nullptr;
  const uint8_t* pattern = nullptr;
  int width = 0;
  int height = 0;
};
void pixelize(const PixelizeView& view);

// The channel filters; the result keeps the destination's alpha byte.
enum class ChannelFilter { SwapBGR, SwapRBG, InvertRGB, InvertR, InvertG, InvertB, Desaturate, InvertDesaturate };
// dst[i] = filter(src[i]) | (dst[i] & 0xFF000000) for n pixels; dst may be src.
void channelFilter(uint32_t* dst, const uint32_t* src, int n, ChannelFilter filter);

// Turns every whole 2 x 2 block of the picture by half a turn, in place; an
// odd last column or row stays as it was.
void exchangeBlocks(uint32_t* pixels, int width, int height);

// The 4096 jittered thresholds: a 31-bit shift register from 0x12345, each
// byte ((v >> 1) xor (v >> 4)) mod 256.
const std::array<uint8_t, 4096>& jitterThresholds();
// Pixel i becomes `color` where thresholds[(97 + i) mod 4096] < pattern[i].
void jitteredThreshold(uint32_t* dst, const uint8_t* pattern, int n, uint32_t color);

// The switch-off noise: the grey of pixel i of a shift register that starts
// at 0x12345 at pixel 0, as the word 0x00GGGGGG.
void noiseGreys(uint32_t* greys, int n);
// Each pixel combined with its grey through `render` (0..35; another value
// draws nothing). `greys` holds noiseGreys of at least n pixels; the
// reference path recomputes them pixel by pixel instead.
void tvNoise(uint32_t* dst, const uint32_t* greys, int n, int render);
