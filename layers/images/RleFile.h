#pragma once
// Reads a ".rle" packed-sprite file from memory. Layout, little-endian:
//   0     4     magic 0xBEEF (bytes EF BE 00 00)
//   4     4     packedSize P
//   8     4     width
//   12    4     height
//   16    1024  palette: 256 entries blue, green, red, alpha
//   1040  P     packed data (line offsets and tokens, see RlePacker.h)
// Bytes after the packed data are ignored.
//
// Input is untrusted: readRleFile checks the magic, then that the whole
// header, palette and packed data are present, that width and height are at
// least 1 and within `maxPixels`, and that the packed data are well formed
// (rlePackedDataValid): every line offset lies inside the data after the
// offset table, every token lies inside the data, has a non-zero count and
// stays within its line, and each line's tokens cover exactly `width` pixels.
// So a sprite drawn from accepted data never reads outside its buffer.
//
// Results: 0, kRleBadMagic, or kRleBadData (cut short or malformed); the
// loader turns either failure into its "the file was" message.
// Never throws, keeps no state.
#include <cstdint>
#include <span>
#include <vector>

#include "layers/images/DecodedImage.h"

constexpr uint32_t kRleMagic = 0xBEEF;
constexpr size_t kRleHeaderBytes = 16;
constexpr size_t kRlePaletteBytes = 1024;
constexpr int kRleBadMagic = -1;
constexpr int kRleBadData = -2;

struct RleSprite {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> packed;  // packedSize bytes, as a LayerRle holds them
};

int readRleFile(std::span<const uint8_t> bytes, RleSprite& out, uint64_t maxPixels = kMaxImagePixels);

// The palette of a ".rle" file: 256 words 0xAARRGGBB, alpha bytes as stored.
// Returns 0, kRleBadMagic, or kRleBadData when the palette is cut short.
int readRlePalette(std::span<const uint8_t> bytes, ColorTable& palette);

bool rlePackedDataValid(std::span<const uint8_t> packed, int width, int height);
