#pragma once
// Packs an 8-bit index bitmap and an 8-bit alpha map of the same size into the
// run-length sprite data that a LayerRle holds and that ".rle" files store:
// a table of `height` little-endian 32-bit line offsets (from the start of the
// data, so line 0 starts at 4 x height), then each line's tokens. A token is a
// little-endian signed 16-bit count n and its bytes:
//   n < 0            run of -n pixels: alpha, index
//   1 <= n <= 1024   literal of n pixels: one alpha, then n indices
//   n > 1024         pairs of n - 1024 pixels: alpha and index of each
// The tokens of a line cover exactly `width` pixels; no count is 0. Runs are at
// least 4 pixels long; runs longer than 32768 pixels, literals longer than 1024
// and pairs longer than 31743 are split into several tokens, so every count
// fits its 16-bit field.
//
// Failure: when the tokens exceed 2 x height x (width + 1) bytes, or a line
// would not fit the rest of the work buffer, packing throws `error` with
// kRleTooDetailed before anything is written past the buffer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern const char* const kRleTooDetailed;

constexpr int kRleMaxRun = 32768;
constexpr int kRleMaxLiteral = 1024;
constexpr int kRleMaxPairs = 32767 - 1024;

// Packs one line of `width` pixels into `out`; returns the bytes written.
size_t packRleLine(std::span<uint8_t> out, const uint8_t* indices, const uint8_t* alphas, int width);

// Packs `height` lines (pitch `width`) into `work`; returns the packed size.
size_t packBitmapRle(std::span<uint8_t> work, std::span<const uint8_t> indices, std::span<const uint8_t> alphas,
                     int width, int height);

// The work buffer packBitmapRle is given: 2 x (width + 3) x height + 1024 bytes.
uint64_t rleWorkBufferBytes(int width, int height);

// Packs a whole sprite (width, height >= 1; both spans at least width x
// height bytes) into a new buffer of exactly the packed size.
std::vector<uint8_t> packRleSprite(std::span<const uint8_t> indices, std::span<const uint8_t> alphas, int width,
                                   int height);
