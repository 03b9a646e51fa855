#pragma once
// One entry per image reader: runs the reader on untrusted bytes and reads
// every byte it delivered, so the sanitizers see any bad access. The libFuzzer
// targets call them, and the layers tests replay the corpus through them.
// The pixel cap is lower than the player's so the fuzzers stay fast.
#include <cstdint>
#include <span>
#include <vector>

#include "layers/BmpReader.h"
#include "layers/GifReader.h"
#include "layers/JpegDecoder.h"
#include "layers/PcxReader.h"
#include "layers/RleFile.h"

constexpr uint64_t kFuzzMaxPixels = uint64_t{1} << 20;

template <class Range>
uint32_t foldFuzzOutput(const Range& values, uint32_t sum = 0) {
  for (auto v : values) sum = sum * 31 + static_cast<uint32_t>(v);
  return sum;
}

// Each returns the reader's result code (0 when the file was read).
inline int fuzzPcx(std::span<const uint8_t> bytes) {
  PcxImage image;
  int result = readPcx(bytes, image, kFuzzMaxPixels);
  volatile uint32_t sink = foldFuzzOutput(image.palette, foldFuzzOutput(image.pixels));
  (void)sink;
  return result;
}

inline int fuzzGif(std::span<const uint8_t> bytes) {
  int width = 0, height = 0;
  int result = get_size(bytes, width, height, kFuzzMaxPixels);
  // Without a usable screen size the image data are still decoded, into a
  // small buffer, so the LZW decoder sees every input.
  std::vector<uint8_t> indices(result == 0 ? static_cast<size_t>(width) * height : 64);
  ColorTable colors;
  int decoded = read_gif(bytes, indices, colors);
  volatile uint32_t sink = foldFuzzOutput(colors, foldFuzzOutput(indices));
  (void)sink;
  return result != 0 ? result : decoded;
}

inline int fuzzBmp(std::span<const uint8_t> bytes) {
  BmpImage image;
  int result = readBmp(bytes, "fuzz.bmp", image, kFuzzMaxPixels);
  volatile uint32_t sink = foldFuzzOutput(image.pixels);
  (void)sink;
  return result;
}

inline int fuzzJpeg(std::span<const uint8_t> bytes) {
  JpegImage image;
  JpegResult result = readJpeg(bytes, image, kFuzzMaxPixels);
  volatile uint32_t sink = foldFuzzOutput(image.pixels);
  (void)sink;
  return static_cast<int>(result);
}

inline int fuzzRle(std::span<const uint8_t> bytes) {
  RleSprite sprite;
  int result = readRleFile(bytes, sprite, kFuzzMaxPixels);
  ColorTable palette{};
  int paletteResult = readRlePalette(bytes, palette);
  volatile uint32_t sink = foldFuzzOutput(palette, foldFuzzOutput(sprite.packed));
  (void)sink;
  return result != 0 ? result : paletteResult;
}
