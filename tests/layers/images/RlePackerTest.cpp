/*
 * Checks the RLE packer, from hand-written tokens up to a file round trip. Expected lines are
 * built with token() and compared byte for byte, while countsOf() walks a packed line where just
 * the token sizes matter. The count that opens a token selects its form: below zero a run of one
 * alpha and one index, up to 1024 a literal with one alpha and that many indices, above 1024 count
 * - 1024 pairs of alpha and index.
 */
#include "layers/images/RlePacker.h"

#include <gtest/gtest.h>

#include "core/Error.h"
#include "layers/ImageFixtures.h"
#include "layers/images/RleFile.h"
#include "support/TestSupport.h"

namespace {
// One token as the bytes it packs to.
Bytes token(int count, std::initializer_list<int> body) {
  // Masking to 16 bits turns a run's negative count into its two's complement field: -8 becomes
  // 0xFFF8, stored as F8 FF.
  Bytes b;
  b.u16(count & 0xFFFF).u8(body);
  return b;
}

std::vector<uint8_t> packLine(const std::vector<uint8_t>& indices, const std::vector<uint8_t>& alphas) {
  // A lone pair costs 4 bytes, its count, alpha and index, so the buffer has room even if no two
  // pixels share a token; the returned length then trims it.
  std::vector<uint8_t> out(4 * indices.size() + 16);
  out.resize(packRleLine(out, indices.data(), alphas.data(), static_cast<int>(indices.size())));
  return out;
}

// The counts of a line's tokens.
std::vector<int> countsOf(std::span<const uint8_t> line) {
  std::vector<int> counts;
  for (size_t at = 0; at + 1 < line.size();) {
    int n = static_cast<int16_t>(line[at] | line[at + 1] << 8);
    counts.push_back(n);
    // Skips the body to reach the next count: 2 bytes after -8, 1 + 3 after 3, and 2 * 3 after
    // 1027.
    at += 2 + (n < 0 ? 2 : n <= 1024 ? 1 + n : 2 * (n - 1024));
  }
  return counts;
}
}  // namespace

TEST(RlePacker, TokenCases) {
  struct Case {
    const char* name;
    std::vector<uint8_t> indices, alphas;
    Bytes expected;
  } cases[] = {
      {"8 equal pixels: one run", std::vector<uint8_t>(8, 5), std::vector<uint8_t>(8, 255), token(-8, {255, 5})},
      {"3 alphas: one pairs token", {1, 2, 3}, {0, 128, 255}, token(1027, {0, 1, 128, 2, 255, 3})},
      {"a literal then a run", {1, 2, 2, 2, 2, 2}, std::vector<uint8_t>(6, 255),
       token(1, {255, 1}).append(token(-5, {255, 2}))},
      {"one pair then the alpha run of four", {4, 4, 4, 4, 4}, {9, 7, 7, 7, 7},
       token(1025, {9, 4}).append(token(-4, {7, 4}))},
      {"a literal up to four equal indices", {1, 2, 3, 6, 6, 6, 6}, std::vector<uint8_t>(7, 80),
       token(3, {80, 1, 2, 3}).append(token(-4, {80, 6}))},
      {"a literal ends with its alpha run", {1, 2, 3, 4, 5, 6}, {50, 50, 50, 50, 50, 9},
       token(5, {50, 1, 2, 3, 4, 5}).append(token(1025, {9, 6}))},
      {"the rest of an alpha run, under four pixels, starts pairs", {3, 3, 3, 3, 9}, std::vector<uint8_t>(5, 50),
       token(-4, {50, 3}).append(token(1025, {50, 9}))},
      {"one pixel", {7}, {200}, token(1025, {200, 7})},
  };
  for (const Case& c : cases) EXPECT_EQ(packLine(c.indices, c.alphas), c.expected.data) << c.name;
}

// A run may reach -32768, the lowest 16-bit value, so 40000 leaves 7232. Pairs stop at 32767 -
// 1024 = 31743, which leaves 8257. Literals stop at 1024 because higher counts mean pairs.
TEST(RlePacker, LongStretchesAreSplitSoCountsFitTheirField) {
  struct Case {
    const char* name;
    std::vector<uint8_t> indices, alphas;
    std::vector<int> counts;
  } cases[] = {
      {"run of 40000", std::vector<uint8_t>(40000, 3), std::vector<uint8_t>(40000, 255), {-32768, -7232}},
      {"literal of 2500", std::vector<uint8_t>(2500), std::vector<uint8_t>(2500, 255), {1024, 1024, 452}},
      {"pairs of 40000", std::vector<uint8_t>(40000, 1), std::vector<uint8_t>(40000), {32767, 1024 + 8257}},
  };
  // Neighbouring indices differ under one alpha, so no run can form and the line stays literal.
  for (uint32_t i = 0; i < 2500; ++i) cases[1].indices[i] = static_cast<uint8_t>(i % 3);
  for (uint32_t i = 0; i < 40000; ++i) cases[2].alphas[i] = static_cast<uint8_t>(i % 2);
  for (const Case& c : cases) EXPECT_EQ(countsOf(packLine(c.indices, c.alphas)), c.counts) << c.name;
}

TEST(RlePacker, SpriteHasItsLineTable) {
  std::vector<uint8_t> indices(8 * 3, 5), alphas(8 * 3, 255);
  indices[8] = 1;  // line 1: a literal, then a run of 7
  std::vector<uint8_t> packed = packRleSprite(indices, alphas, 8, 3);
  Bytes expected;
  expected.u32(12).u32(16).u32(24);
  expected.append(token(-8, {255, 5})).append(token(1, {255, 1})).append(token(-7, {255, 5}));
  expected.append(token(-8, {255, 5}));
  EXPECT_EQ(packed, expected.data);
  EXPECT_TRUE(rlePackedDataValid(packed, 8, 3));
}

TEST(RlePacker, TooDetailledImagesStopWithTheErrorBeforeOverrunning) {
  // Alphas a, b, b, b, b, c, d, d, d, d ... with varying indices: a 1-pixel
  // pairs token and a 4-pixel literal per 5 pixels, 11 bytes, more than the
  // 2 bytes per pixel the packed data may take.
  const int width = 500, height = 40;
  std::vector<uint8_t> indices(width * height), alphas(width * height);
  for (int i = 0; i < width * height; ++i) {
    indices[i] = static_cast<uint8_t>(i);
    alphas[i] = static_cast<uint8_t>((i / 5) * 2 + (i % 5 != 0));
  }
  EXPECT_EQ(errorOf([&] { packRleSprite(indices, alphas, width, height); }), kRleTooDetailed);
  EXPECT_STREQ(kRleTooDetailed, "packBitmapRle: the source image is too detailled to be RLE packed");
  // A single line that does not fit the work buffer stops before writing past it.
  std::vector<uint8_t> work(4 + 30);
  // The buffer has room for one table entry and 30 bytes of tokens, where 500 pixels at 11 bytes
  // per 5 need 1100.
  EXPECT_EQ(errorOf([&] { packBitmapRle(work, indices, alphas, width, 1); }), kRleTooDetailed);
}

TEST(RlePacker, PackWriteReadRoundTrip) {
  const int width = 61, height = 9;
  std::vector<uint8_t> indices(width * height), alphas(width * height);
  for (int i = 0; i < width * height; ++i) {
    indices[i] = static_cast<uint8_t>((i / 7) % 5);
    // i % 61 is the column: a line has 20 opaque pixels, 10 of changing alpha and 31 transparent
    // ones.
    alphas[i] = static_cast<uint8_t>(i % 61 < 20 ? 255 : i % 61 < 30 ? i * 3 : 0);
  }
  std::vector<uint8_t> packed = packRleSprite(indices, alphas, width, height);
  Bytes file;
  file.u32(kRleMagic).u32(static_cast<uint32_t>(packed.size())).u32(width).u32(height);
  for (int i = 0; i < 256; ++i) file.u8({i, 255 - i, i / 2, i & 0xF0});
  file.append(packed);

  RleSprite sprite;
  ASSERT_EQ(readRleFile(file, sprite), 0);
  EXPECT_EQ(sprite.width, width);
  EXPECT_EQ(sprite.height, height);
  EXPECT_EQ(sprite.packed, packed);
  ColorTable palette;
  ASSERT_EQ(readRlePalette(file, palette), 0);
  // Entry bytes are read lowest first: entry 1 is 01 FE 00 00 in the file.
  EXPECT_EQ(palette[1], 0x0000FE01u);
  EXPECT_EQ(palette[200], (200u & 0xF0) << 24 | 100u << 16 | 55u << 8 | 200u);

  // Unpacking the tokens gives back every pixel.
  for (int y = 0; y < height; ++y) {
    size_t at = packed[4 * y] | packed[4 * y + 1] << 8 | packed[4 * y + 2] << 16;
    int x = 0;
    // The walk looks for no end mark: it stops once the tokens' pixels add up to the width.
    while (x < width) {
      int n = static_cast<int16_t>(packed[at] | packed[at + 1] << 8);
      at += 2;
      if (n < 0) {
        for (int i = 0; i < -n; ++i, ++x) {
          EXPECT_EQ(alphas[y * width + x], packed[at]);
          EXPECT_EQ(indices[y * width + x], packed[at + 1]);
        }
        at += 2;
      } else if (n <= 1024) {
        for (int i = 0; i < n; ++i, ++x) {
          EXPECT_EQ(alphas[y * width + x], packed[at]);
          EXPECT_EQ(indices[y * width + x], packed[at + 1 + i]);
        }
        at += 1 + n;
      } else {
        for (int i = 0; i < n - 1024; ++i, ++x) {
          EXPECT_EQ(alphas[y * width + x], packed[at + 2 * i]);
          EXPECT_EQ(indices[y * width + x], packed[at + 2 * i + 1]);
        }
        at += 2 * (n - 1024);
      }
    }
  }
}
