#include "layers/images/PcxReader.h"

#include <gtest/gtest.h>

#include "layers/ImageFixtures.h"

namespace {
Bytes pcxHeader(int width, int height, int bytesPerLine, int planes = 1) {
  Bytes b;
  b.u8({10, 5, 1, 8}).u16(0).u16(0).u16(width - 1).u16(height - 1);
  b.fill(65 - b.size(), 0).u8({planes}).u16(bytesPerLine);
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
  EXPECT_FALSE(image.dataEndEarly);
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

TEST(PcxReader, DataCutShortLeaveZerosAndSaySo) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"ends after a run byte", {4, 0xC3}, {4, 0, 0, 0}},
      {"ends inside the picture", {4, 0xC2, 8}, {4, 8, 8, 0}},
      {"nothing after the header", {}, {0, 0, 0, 0}},
      {"ends before the palette", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"ends inside the palette", {1, 2, 3, 4, 0x0C, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    Bytes file = pcxHeader(2, 2, 2);
    file.append(c.data);
    PcxImage image;
    ASSERT_EQ(readPcx(file, image), 0) << c.name;
    EXPECT_EQ(image.pixels, c.pixels) << c.name;
    EXPECT_EQ(image.palette[3], 0u) << c.name;
    EXPECT_TRUE(image.dataEndEarly) << c.name;
  }
}

TEST(PcxReader, ThreePlanesGiveColours) {
  // Width 3 in lines of 4 bytes: red, green, blue of row 0, then of row 1. The
  // run of 5 carries on from row 0's blue line into row 1's red line; the
  // fourth byte of each line is not part of the picture.
  Bytes file = pcxHeader(3, 2, 4, 3);
  file.u8({10, 20, 30, 0x77}).u8({40, 50, 60, 0x77}).u8({70, 80, 0xC5, 90});
  file.u8({0x77}).u8({3, 4, 5, 0x77}).u8({6, 7, 8, 0x77});
  PcxImage image;
  ASSERT_EQ(readPcx(file, image), 0);
  EXPECT_EQ(image.planes, 3);
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_EQ(image.colours, (std::vector<uint32_t>{packRgb(10, 40, 70), packRgb(20, 50, 80), packRgb(30, 60, 90),
                                                  packRgb(90, 3, 6), packRgb(90, 4, 7), packRgb(90, 5, 8)}));
  EXPECT_FALSE(image.dataEndEarly);

  // Cut inside row 1's green line: row 0 whole, row 1 red and two greens.
  file.data.resize(file.size() - 6);
  ASSERT_EQ(readPcx(file, image), 0);
  EXPECT_EQ(image.colours, (std::vector<uint32_t>{packRgb(10, 40, 70), packRgb(20, 50, 80), packRgb(30, 60, 90),
                                                  packRgb(90, 3, 0), packRgb(90, 4, 0), packRgb(90, 0, 0)}));
  EXPECT_TRUE(image.dataEndEarly);
}
