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

// Where the image lies on the logical screen.
struct GifLayout {
  int screenWidth, screenHeight, left, top, imageWidth, imageHeight;
  bool interlaced = false;
};

// A GIF with a 4-colour global table, an optional extension, and one image.
Bytes gifFile(const char* version, const GifLayout& layout, int minCodeSize, const std::vector<int>& codes,
              bool extension = false) {
  Bytes b;
  b.text("GIF").text(version).u16(layout.screenWidth).u16(layout.screenHeight).u8({0x81, 0, 0});
  b.u8({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  if (extension) b.u8({'!', 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0});
  b.u8({','}).u16(layout.left).u16(layout.top).u16(layout.imageWidth).u16(layout.imageHeight);
  b.u8({layout.interlaced ? 0x40 : 0});
  b.u8({minCodeSize}).append(packCodes(minCodeSize, codes)).u8({';'});
  return b;
}

// An image covering its screen.
Bytes gifFile(const char* version, int width, int height, int minCodeSize, const std::vector<int>& codes,
              bool extension = false) {
  return gifFile(version, {width, height, 0, 0, width, height}, minCodeSize, codes, extension);
}

std::vector<uint8_t> decode(std::span<const uint8_t> file, size_t bufferSize, int expected = 0) {
  std::vector<uint8_t> out(bufferSize, 0xEE);
  ColorTable colors;
  EXPECT_EQ(read_gif(file, out, colors), expected);
  return out;
}

// Codes of min code size 4 (clear 16, end 17) giving each index once.
std::vector<int> literalCodes(const std::vector<int>& indices) {
  std::vector<int> codes = {16};
  codes.insert(codes.end(), indices.begin(), indices.end());
  codes.push_back(17);
  return codes;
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

TEST(GifReader, DataCutShortGiveIndexZeroAndSaySo) {
  Bytes file = gifFile("89a", 3, 1, 2, {4, 2});
  file.data.resize(file.size() - 2);  // drops the block end and the trailer
  EXPECT_EQ(decode(file, 3), (std::vector<uint8_t>{2, 0, 0}));
  struct Case {
    const char* name;
    Bytes file;
    bool dataEndEarly;
  } cases[] = {
      {"whole", gifFile("89a", 3, 1, 2, {4, 2, 1, 0, 5}), false},
      {"end code before the last pixel", gifFile("89a", 3, 1, 2, {4, 2, 1, 5}), true},
      {"data cut short", file, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(3);
    ColorTable colors;
    bool dataEndEarly = !c.dataEndEarly;
    read_gif(c.file, out, colors, &dataEndEarly);
    EXPECT_EQ(dataEndEarly, c.dataEndEarly) << c.name;
  }
}

TEST(GifReader, InterlacedRowsAreWrittenInPictureOrder) {
  // Ten rows of one pixel, stored pass by pass: rows 0, 8; 4; 2, 6; 1, 3, 5, 7, 9.
  // Stored row k holds index k.
  Bytes file = gifFile("89a", {1, 10, 0, 0, 1, 10, true}, 4, literalCodes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(decode(file, 10), (std::vector<uint8_t>{0, 5, 3, 6, 2, 7, 4, 8, 1, 9}));
  // Rows below a short screen are dropped, the passes' other rows still land.
  EXPECT_EQ(decode(gifFile("89a", {1, 5, 0, 0, 1, 10, true}, 4, literalCodes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})), 5),
            (std::vector<uint8_t>{0, 5, 3, 6, 2}));
}

TEST(GifReader, ImageRowsLandAtTheirPlaceOnTheScreen) {
  struct Case {
    const char* name;
    GifLayout layout;
    std::vector<int> indices;
    std::vector<uint8_t> screen;
  } cases[] = {
      {"2 x 2 at +1+1 on 4 x 3", {4, 3, 1, 1, 2, 2}, {1, 2, 3, 4}, {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}},
      {"interlaced 2 x 3 at +2+0 on 4 x 3", {4, 3, 2, 0, 2, 3, true}, {1, 2, 3, 4, 5, 6},
       {0, 0, 1, 2, 0, 0, 5, 6, 0, 0, 3, 4}},
      {"cut at the right and bottom edges", {3, 2, 2, 1, 2, 2}, {1, 2, 3, 4}, {0, 0, 0, 0, 0, 1}},
      {"3 x 3 on a 2 x 2 screen", {2, 2, 0, 0, 3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 4, 5}},
      {"placed off the screen", {2, 2, 2, 0, 1, 1}, {7}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const size_t screenBytes = size_t(c.layout.screenWidth) * c.layout.screenHeight;
    std::vector<uint8_t> expected = c.screen;
    expected.push_back(0xEE);  // the buffer past the screen stays as it was
    EXPECT_EQ(decode(gifFile("89a", c.layout, 4, literalCodes(c.indices)), screenBytes + 1), expected) << c.name;
  }
}
