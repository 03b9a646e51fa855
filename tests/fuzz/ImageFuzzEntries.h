#pragma once
// One entry per image reader: runs the reader on untrusted bytes and reads
// every byte it delivered, so the sanitizers see any bad access. The libFuzzer
// targets call them, and the layers tests replay the corpus through them.
// The pixel cap is lower than the player's so the fuzzers stay fast: a header
// of any size within it makes a whole picture that is filled and read, though
// the file holds a few rows at most, so the cap bounds the work of one input.
// 16,384 pixels (128 x 128) is far above the seeds' sizes (256 pixels at
// most); the readers' own limits are tested by the suite.
#include <cstdint>
#include <span>
#include <vector>

#include "layers/images/BmpReader.h"
#include "layers/images/GifReader.h"
#include "layers/images/JpegDecoder.h"
#include "layers/images/PcxReader.h"
#include "core/Error.h"
#include "layers/images/RleFile.h"
#include "layers/images/RlePacker.h"

constexpr uint64_t kFuzzMaxPixels = uint64_t{1} << 14;

template <class Range>
uint32_t foldFuzzOutput(const Range& values, uint32_t sum = 0) {
  for (auto v : values) sum = sum * 31 + static_cast<uint32_t>(v);
  return sum;
}

// Each returns the reader's result code (0 when the file was read).
inline int fuzzPcx(std::span<const uint8_t> bytes) {
  PcxImage image;
  int result = readPcx(bytes, image, kFuzzMaxPixels);
  volatile uint32_t sink =
      foldFuzzOutput(image.colours, foldFuzzOutput(image.palette, foldFuzzOutput(image.pixels))) + image.dataEndEarly;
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
  bool dataEndEarly = false;
  int decoded = read_gif(bytes, indices, colors, &dataEndEarly);
  volatile uint32_t sink = foldFuzzOutput(colors, foldFuzzOutput(indices)) + dataEndEarly;
  (void)sink;
  return result != 0 ? result : decoded;
}

inline int fuzzBmp(std::span<const uint8_t> bytes) {
  BmpImage image;
  int result = readBmp(bytes, "fuzz.bmp", image, kFuzzMaxPixels);
  volatile uint32_t sink = foldFuzzOutput(image.pixels) + image.dataEndEarly;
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

// Packs the bytes as a sprite (the first byte picks the width, the rest are
// halved into indices and alphas) and checks that the packed data are valid
// and give back every pixel; a packer fault stops the process.
inline void fuzzRlePacker(std::span<const uint8_t> bytes) {
  if (bytes.size() < 3) return;
  const int width = 1 + bytes[0] % 97;
  const size_t half = (bytes.size() - 1) / 2;
  const int height = static_cast<int>(half / static_cast<size_t>(width));
  if (height < 1) return;
  std::span<const uint8_t> indices = bytes.subspan(1, half), alphas = bytes.subspan(1 + half, half);
  std::vector<uint8_t> packed;
  try {
    packed = packRleSprite(indices, alphas, width, height);
  } catch (const error&) {
    return;  // too detailled
  }
  if (!rlePackedDataValid(packed, width, height)) __builtin_trap();
  for (int y = 0; y < height; ++y) {
    size_t at = packed[4 * y] | packed[4 * y + 1] << 8 | size_t{packed[4 * y + 2]} << 16 | size_t{packed[4 * y + 3]} << 24;
    size_t pixel = static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width;) {
      int count = static_cast<int16_t>(packed[at] | packed[at + 1] << 8);
      at += 2;
      int n = count < 0 ? -count : count <= 1024 ? count : count - 1024;
      for (int i = 0; i < n; ++i, ++x, ++pixel) {
        uint8_t alpha = count > 1024 ? packed[at + 2 * i] : packed[at];
        uint8_t index = count < 0 ? packed[at + 1] : count <= 1024 ? packed[at + 1 + i] : packed[at + 2 * i + 1];
        if (alpha != alphas[pixel] || index != indices[pixel]) __builtin_trap();
      }
      at += count < 0 ? 2 : count <= 1024 ? 1 + n : 2 * n;
    }
  }
}

inline int fuzzRle(std::span<const uint8_t> bytes) {
  fuzzRlePacker(bytes);
  RleSprite sprite;
  int result = readRleFile(bytes, sprite, kFuzzMaxPixels);
  ColorTable palette{};
  int paletteResult = readRlePalette(bytes, palette);
  volatile uint32_t sink = foldFuzzOutput(palette, foldFuzzOutput(sprite.packed));
  (void)sink;
  return result != 0 ? result : paletteResult;
}
