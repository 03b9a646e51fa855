#include "layers/images/BmpReader.h"

#include <gtest/gtest.h>

#include "layers/ImageFixtures.h"

namespace {
const uint32_t kRed = packRgb(255, 0, 0), kGreen = packRgb(0, 255, 0), kBlue = packRgb(0, 0, 255);

// A BMP with `tableEntries` colours (index i: red i*16, green 255 - i, blue 7,
// unused byte 0xAB) and the given pixel data right after the table. An info
// header longer than 40 bytes (V4: 108, V5: 124) carries on with bytes 0x5A,
// which read as colours would show.
Bytes bmpFile(int width, int height, int bits, uint32_t compression, int tableEntries,
              const std::vector<uint8_t>& data, uint32_t infoSize = 40, uint32_t colorsUsed = 0) {
  const uint32_t offset = 14 + infoSize + 4 * static_cast<uint32_t>(tableEntries);
  Bytes b;
  b.text("BM").u32(offset + static_cast<uint32_t>(data.size())).u32(0).u32(offset).u32(infoSize);
  b.u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height)).u16(1).u16(bits).u32(compression);
  b.u32(0).u32(0).u32(0).u32(colorsUsed).u32(0).fill(infoSize - 40, 0x5A);
  for (int i = 0; i < tableEntries; ++i) b.u8({7, 255 - i, (i * 16) & 0xFF, 0xAB});
  b.append(data);
  return b;
}

uint32_t tableColor(int i) { return packRgb((i * 16) & 0xFF, 255 - i, 7); }

std::vector<uint32_t> decode(std::span<const uint8_t> file) {
  BmpImage image;
  EXPECT_EQ(readBmp(file, "t.bmp", image), 0);
  return image.pixels;
}
}  // namespace

TEST(BmpReader, TwentyFourBitRowsSkipTheirPadding) {
  // Width 2: 6 bytes a row, stride 8; width 3: 9 bytes, stride 12. Rows are
  // stored bottom-up; the padding bytes are junk that must not show.
  EXPECT_EQ(decode(bmpFile(2, 2, 24, 0, 0, {0, 0, 255, 0, 255, 0, 0xEE, 0xEE,  //
                                            255, 0, 0, 0, 0, 255, 0xEE, 0xEE})),
            (std::vector<uint32_t>{kBlue, kRed, kRed, kGreen}));
  EXPECT_EQ(decode(bmpFile(3, 1, 24, 0, 0, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0xEE, 0xEE, 0xEE})),
            (std::vector<uint32_t>{kBlue, kGreen, kRed}));
}

TEST(BmpReader, RowsLieAPaddedRowApartWhateverTheFileSizeFieldSays) {
  // Two rows of 3 pixels at each depth, each row padded to 4 bytes with junk;
  // then 7 bytes that are no row (as a colour profile after the rows is).
  struct Depth {
    int bits, entries;
    std::vector<uint8_t> rows;  // bottom row first
    std::vector<uint32_t> picture;
  } depths[] = {
      {24, 0, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0xEE, 0xEE, 0xEE, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0xEE, 0xEE, 0xEE},
       {kRed, kRed, kRed, kBlue, kGreen, kRed}},
      {8, 256, {1, 2, 3, 0xEE, 4, 5, 6, 0xEE}, {tableColor(4), tableColor(5), tableColor(6), tableColor(1),
                                                 tableColor(2), tableColor(3)}},
      {4, 16, {0x12, 0x3E, 0xEE, 0xEE, 0x45, 0x6E, 0xEE, 0xEE},
       {tableColor(4), tableColor(5), tableColor(6), tableColor(1), tableColor(2), tableColor(3)}},
      {1, 2, {0xBF, 0xEE, 0xEE, 0xEE, 0x5F, 0xEE, 0xEE, 0xEE},
       {tableColor(0), tableColor(1), tableColor(0), tableColor(1), tableColor(0), tableColor(1)}},
  };
  for (const Depth& d : depths) {
    std::vector<uint8_t> data = d.rows;
    data.insert(data.end(), 7, 0x77);
    const Bytes file = bmpFile(3, 2, d.bits, 0, d.entries, data);  // the size field counts the 7 bytes
    struct SizeField {
      const char* name;
      uint32_t value;
    } fields[] = {{"counting the bytes after the rows", static_cast<uint32_t>(file.size())},
                  {"0", 0},
                  {"past the file's end", static_cast<uint32_t>(file.size()) + 4096}};
    for (const SizeField& field : fields) {
      Bytes edited = file;
      for (int i = 0; i < 4; ++i) edited.data[2 + i] = static_cast<uint8_t>(field.value >> (8 * i));
      BmpImage image;
      ASSERT_EQ(readBmp(edited, "t.bmp", image), 0) << d.bits << " bits, size field " << field.name;
      EXPECT_EQ(image.pixels, d.picture) << d.bits << " bits, size field " << field.name;
      EXPECT_FALSE(image.dataEndEarly) << d.bits << " bits, size field " << field.name;
    }
  }
}

TEST(BmpReader, RowsTheFileDoesNotHoldAreLeftAsTheyAre) {
  // Height 3, the data end after the bottom row's pixels: the two rows above
  // stay 0 and the picture is reported as cut.
  BmpImage image;
  ASSERT_EQ(readBmp(bmpFile(1, 3, 24, 0, 0, {0, 255, 0}), "t.bmp", image), 0);
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0, 0, kGreen}));
  EXPECT_TRUE(image.dataEndEarly);
}

TEST(BmpReader, PalettedRowsGiveTheTableColoursFromAfterTheInfoHeader) {
  struct Case {
    const char* name;
    int width, bits, entries;
    std::vector<uint8_t> data;  // one row
    std::vector<int> indices;
  } cases[] = {
      {"8-bit", 3, 8, 256, {1, 200, 3, 0xEE}, {1, 200, 3}},
      {"4-bit, high nibble first", 3, 4, 16, {0x12, 0xF0, 0xEE, 0xEE}, {1, 2, 15}},
      {"1-bit, highest bit first", 10, 1, 2, {0xA5, 0x80, 0xEE, 0xEE}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 0}},
  };
  for (const Case& c : cases)
    for (uint32_t infoSize : {40u, 108u, 124u}) {
      std::vector<uint32_t> expected;
      for (int i : c.indices) expected.push_back(tableColor(i));
      EXPECT_EQ(decode(bmpFile(c.width, 1, c.bits, 0, c.entries, c.data, infoSize)), expected)
          << c.name << ", info header " << infoSize;
    }
}

TEST(BmpReader, ColoursUsedCountsTheTableEntries) {
  // Three entries, then the data: indices 0..2 have their colours, index 3
  // (not in the table) is 0, and the short table is not data cut short.
  BmpImage image;
  ASSERT_EQ(readBmp(bmpFile(4, 1, 8, 0, 3, {2, 1, 0, 3}, 124, 3), "t.bmp", image), 0);
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{tableColor(2), tableColor(1), tableColor(0), 0}));
  EXPECT_FALSE(image.dataEndEarly);
}

TEST(BmpReader, TopDownRowsComeInPictureOrder) {
  // Height -2: the first stored row is the top one.
  EXPECT_EQ(decode(bmpFile(1, -2, 24, 0, 0, {0, 0, 255, 0, 0, 255, 0, 0})), (std::vector<uint32_t>{kRed, kGreen}));
  EXPECT_EQ(decode(bmpFile(2, -2, 8, 0, 256, {4, 9, 0, 0, 7, 8, 0, 0}, 108)),
            (std::vector<uint32_t>{tableColor(4), tableColor(9), tableColor(7), tableColor(8)}));
  BmpImage image;
  ASSERT_EQ(readBmp(bmpFile(1, -2, 24, 0, 0, {0, 0, 255, 0, 0, 255, 0, 0}), "t.bmp", image), 0);
  EXPECT_EQ(image.height, 2);
}

TEST(BmpReader, DataCutShortAreReported) {
  struct Case {
    const char* name;
    Bytes file;
    size_t cutBytes;  // taken off the end
    bool dataEndEarly;
  } cases[] = {
      {"24-bit whole", bmpFile(2, 2, 24, 0, 0, std::vector<uint8_t>(16, 9)), 0, false},
      {"24-bit without the last row's padding", bmpFile(2, 2, 24, 0, 0, std::vector<uint8_t>(16, 9)), 2, false},
      {"24-bit cut in the last row", bmpFile(2, 2, 24, 0, 0, std::vector<uint8_t>(16, 9)), 3, true},
      {"24-bit without its last row", bmpFile(2, 2, 24, 0, 0, std::vector<uint8_t>(16, 9)), 8, true},
      {"8-bit cut in the colour table", bmpFile(1, 1, 8, 0, 256, {1, 0, 0, 0}), 8, true},
      {"rle8 with its end of picture", bmpFile(2, 1, 8, 1, 256, {2, 5, 0, 1}), 0, false},
      {"rle8 ending at the last line's end", bmpFile(2, 1, 8, 1, 256, {2, 5, 0, 0}), 0, false},
      {"rle8 cut before the picture's end", bmpFile(2, 2, 8, 1, 256, {2, 5, 0, 0, 2, 6}), 2, true},
      {"rle8 cut in an absolute stretch", bmpFile(4, 1, 8, 1, 256, {0, 4, 1, 2, 3, 4}), 2, true},
  };
  for (Case& c : cases) {
    c.file.data.resize(c.file.size() - c.cutBytes);
    BmpImage image;
    ASSERT_EQ(readBmp(c.file, "t.bmp", image), 0) << c.name;
    EXPECT_EQ(image.dataEndEarly, c.dataEndEarly) << c.name;
  }
}

TEST(BmpReader, EightBitMatchesTheTwentyFourBitFileOfThePicture) {
  Bytes eight = bmpFile(2, 1, 8, 0, 256, {4, 9, 0, 0});
  Bytes full = bmpFile(2, 1, 24, 0, 0, {7, 255 - 4, 64, 7, 255 - 9, 144, 0, 0});
  EXPECT_EQ(decode(eight), decode(full));
}

TEST(BmpReader, RunLengthData) {
  struct Case {
    const char* name;
    int width, height, bits;
    std::vector<uint8_t> data;
    std::vector<int> indices;  // -1: not written (0)
  } cases[] = {
      {"rle4 absolute of 5 reads 3 bytes and a pad", 7, 1, 4,
       {0, 5, 0x12, 0x34, 0x50, 0x99, 2, 0x67, 0, 1},
       {1, 2, 3, 4, 5, 6, 7}},
      {"rle4 run alternates nibbles", 5, 1, 4, {5, 0x9A, 0, 1}, {9, 10, 9, 10, 9}},
      {"rle8 runs, end of line, bottom row first", 3, 2, 8,
       {2, 5, 1, 6, 0, 0, 3, 7, 0, 1},
       {7, 7, 7, 5, 5, 6}},
      {"rle8 delta moves right and up", 3, 2, 8,
       {0, 2, 1, 1, 1, 9, 0, 1},
       {-1, 9, -1, -1, -1, -1}},
      {"rle8 pixels past the right edge are dropped", 2, 1, 8, {4, 3, 0, 3, 1, 2, 8, 0, 1}, {3, 3}},
      {"rle8 ends past the top row", 1, 1, 8, {1, 4, 0, 0, 1, 6, 1, 6}, {4}},
      {"rle8 ends at the end of the data", 3, 1, 8, {1, 4, 1}, {4, -1, -1}},
      {"rle8 absolute stretch cut short", 3, 1, 8, {0, 3, 8}, {8, -1, -1}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> expected;
    for (int i : c.indices) expected.push_back(i < 0 ? 0 : tableColor(i));
    EXPECT_EQ(decode(bmpFile(c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, 1 << c.bits, c.data)), expected)
        << c.name;
  }
}
