#include "layers/images/PcxReader.h"

#include <gtest/gtest.h>

#include "layers/ImageFixtures.h"

namespace {
Bytes pcxHeader(int width, int height, int bytesPerLine) {
  Bytes b;
  b.u8({10, 5, 1, 8}).u16(0).u16(0).u16(width - 1).u16(height - 1);
  b.fill(65 - b.size(), 0).u8({1}).u16(bytesPerLine);
  b.fill(128 - b.size(), 0);
  return b;
}

Bytes paletteOf(int firstRed) {
  Bytes b;
  for (int i = 0; i < 256; ++i) b.u8({(firstRed + i) & 0xFF, i, 255 - i});
  return b;
}
}  // namespace

TEST(PcxReader, OvershootingLastRunIsCutAndThePaletteFollowsTheData) {
  Bytes file = pcxHeader(320, 2, 320);
  for (int i = 0; i < 10; ++i) file.u8({0xFF, i});  // 630 pixels
  file.u8({0xCF, 99});                              // 15 more: 5 past the end
  file.u8({0x0C}).append(paletteOf(7));
  PcxImage image;
  ASSERT_EQ(readPcx(file, image), 0);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 2);
  ASSERT_EQ(image.pixels.size(), 640u);
  EXPECT_EQ(image.pixels[0], 0);
  EXPECT_EQ(image.pixels[629], 9);
  EXPECT_EQ(image.pixels[630], 99);
  EXPECT_EQ(image.pixels[639], 99);
  EXPECT_EQ(image.palette[0], packRgb(7, 0, 255));
  EXPECT_EQ(image.palette[255], packRgb(6, 255, 0));
}

TEST(PcxReader, LiteralsRunsAndPaddedRows) {
  // Width 3 stored in rows of 4 bytes (the format pads odd widths); the fourth
  // byte of each row is not part of the picture. A run count of 0 writes nothing.
  Bytes file = pcxHeader(3, 2, 4);
  file.u8({1, 2, 0xC0, 77, 3, 0xBF}).u8({0xC2, 5, 0xC2, 6});
  file.u8({0x0C}).append(paletteOf(0));
  PcxImage image;
  ASSERT_EQ(readPcx(file, image), 0);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{1, 2, 3, 5, 5, 6}));
  EXPECT_EQ(image.palette[1], packRgb(1, 1, 254));
}

TEST(PcxReader, DataCutShortLeaveZeros) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"ends after a run byte", {4, 0xC3}, {4, 0, 0, 0}},
      {"ends inside the picture", {4, 0xC2, 8}, {4, 8, 8, 0}},
      {"nothing after the header", {}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Bytes file = pcxHeader(2, 2, 2);
    file.append(c.data);
    PcxImage image;
    ASSERT_EQ(readPcx(file, image), 0) << c.name;
    EXPECT_EQ(image.pixels, c.pixels) << c.name;
    EXPECT_EQ(image.palette[3], 0u) << c.name;
  }
}
