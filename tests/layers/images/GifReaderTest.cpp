#include "layers/images/GifReader.h"

#include <gtest/gtest.h>

#include "layers/ImageFixtures.h"

namespace {
// Packs LZW codes into GIF sub-blocks, choosing each code's width as the
// decoder grows it: every code after the first one following a clear adds an
// entry, until the table holds 4096.
std::vector<uint8_t> packCodes(int minCodeSize, const std::vector<int>& codes) {
  const int clear = 1 << minCodeSize;
  int size = minCodeSize + 1, next = clear + 2;
  bool first = true;
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    bits |= static_cast<uint32_t>(code) << count;
    count += size;
    while (count >= 8) {
      bytes.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
    if (code == clear) {
      size = minCodeSize + 1, next = clear + 2, first = true;
    } else if (first) {
      first = false;
    } else if (next < 4096) {
      ++next;
      if (next >= (1 << size) && size < 12) ++size;
    }
  }
  if (count > 0) bytes.push_back(static_cast<uint8_t>(bits));
  std::vector<uint8_t> blocks;
  for (size_t at = 0; at < bytes.size(); at += 255) {
    size_t n = std::min<size_t>(255, bytes.size() - at);
    blocks.push_back(static_cast<uint8_t>(n));
    blocks.insert(blocks.end(), bytes.begin() + at, bytes.begin() + at + n);
  }
  blocks.push_back(0);
  return blocks;
}

// A GIF with a 4-colour global table, an optional extension, and one image.
Bytes gifFile(const char* version, int width, int height, int minCodeSize, const std::vector<int>& codes,
              bool extension = false) {
  Bytes b;
  b.text("GIF").text(version).u16(width).u16(height).u8({0x81, 0, 0});
  b.u8({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  if (extension) b.u8({'!', 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0});
  b.u8({',', 0, 0, 0, 0}).u16(width).u16(height).u8({0});
  b.u8({minCodeSize}).append(packCodes(minCodeSize, codes)).u8({';'});
  return b;
}

std::vector<uint8_t> decode(std::span<const uint8_t> file, size_t bufferSize, int expected = 0) {
  std::vector<uint8_t> out(bufferSize, 0xEE);
  ColorTable colors;
  EXPECT_EQ(read_gif(file, out, colors), expected);
  return out;
}
}  // namespace

TEST(GifReader, VersionsReadAlikeAndExtensionsAreSkipped) {
  // Codes with s = 2: clear 4, end 5; "0 1 6" decodes 0, 1, then string 6 = 0 1.
  std::vector<int> codes = {4, 0, 1, 6, 5};
  const std::vector<uint8_t> expected = {0, 1, 0, 1};
  EXPECT_EQ(decode(gifFile("87a", 2, 2, 2, codes), 4), expected);
  EXPECT_EQ(decode(gifFile("89a", 2, 2, 2, codes), 4), expected);
  EXPECT_EQ(decode(gifFile("89a", 2, 2, 2, codes, true), 4), expected);
  ColorTable colors;
  std::vector<uint8_t> out(4);
  read_gif(gifFile("89a", 2, 2, 2, codes), out, colors);
  EXPECT_EQ(colors[1], packRgb(255, 0, 0));
  EXPECT_EQ(colors[3], packRgb(0, 0, 255));
  EXPECT_EQ(colors[4], 0u);  // a 4-entry table leaves the rest 0
  int width = 0, height = 0;
  EXPECT_EQ(get_size(gifFile("87a", 2, 2, 2, codes), width, height), 0);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
}

TEST(GifReader, KwKwKAndOutOfRangeCodes) {
  // "0 6": 6 is the next free code, the string 0 0. "1" adds 7 = 0 0 1. Then 9,
  // beyond the next free code (8), is read like the next one: the first index
  // of the last string (1) twice, making entry 8 = 1 1, but it is kept as an
  // empty previous string (0) rather than as itself. So the second 9, now the
  // next free code, is 0 followed by that first index: 0 1.
  std::vector<uint8_t> out = decode(gifFile("89a", 10, 1, 2, {4, 0, 6, 1, 9, 9, 5}), 10);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 1, 1, 1, 0, 1, 0, 0}));
}

TEST(GifReader, CodeSizeGrowsToTwelveAndStaysOnceTheTableIsFull) {
  // s = 8: 9-bit codes at first, up to 12 bits; 4000 codes fill the table
  // (clear + 2 = 258, 4096 - 258 entries) and the rest stay 12 bits wide.
  std::vector<int> codes = {256};
  std::vector<uint8_t> expected;
  for (int i = 0; i < 4000; ++i) {
    codes.push_back(i % 251);
    expected.push_back(static_cast<uint8_t>(i % 251));
  }
  codes.push_back(257);
  std::vector<uint8_t> out = decode(gifFile("89a", 4000, 1, 8, codes), 4000);
  EXPECT_EQ(out, expected);
}

TEST(GifReader, ImageLargerThanTheBufferStopsAtItsEndAndSmallerLeavesTheRest) {
  Bytes file = gifFile("89a", 2, 2, 2, {4, 1, 1, 1, 1, 5});
  EXPECT_EQ(decode(file, 3), (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(decode(file, 6), (std::vector<uint8_t>{1, 1, 1, 1, 0xEE, 0xEE}));
}

TEST(GifReader, DataCutShortGiveIndexZero) {
  Bytes file = gifFile("89a", 3, 1, 2, {4, 2});
  file.data.resize(file.size() - 2);  // drops the block end and the trailer
  EXPECT_EQ(decode(file, 3), (std::vector<uint8_t>{2, 0, 0}));
}
