/*
 * Builds small BMP files in memory with bmpFile, patches header fields with withU32At or cuts
 * bytes off the end, and reads the result back. Most tests go through readBmp, which makes its own
 * pixel buffer; the last ones also use readBmpPixels, which fills a buffer of the caller. What is
 * checked is the packed colours in picture order, the dataEndEarly flag, and for refused files the
 * result -1 with its note. The pixel path set by setPixelPath outlasts the call, so the test that
 * switches it has to reset it.
 */
#include "layers/images/BmpReader.h"

#include <gtest/gtest.h>

#include "layers/ImageFixtures.h"
#include "layers/pixels/PixelPath.h"

namespace {
// The files store a pixel as blue, green, red, so the bytes 0, 0, 255 in the data below are
// expected as kRed.
const uint32_t kRed = packRgb(255, 0, 0), kGreen = packRgb(0, 255, 0), kBlue = packRgb(0, 0, 255);

uint32_t tableColor(int i) { return bmpTableColor(i); }

// Hands back the pixels only, so tests that look at dataEndEarly, the height or a refusal call
// readBmp themselves. A failed read is recorded but does not stop the caller.
std::vector<uint32_t> decode(std::span<const uint8_t> file) {
  BmpImage image;
  EXPECT_EQ(readBmp(file, "t.bmp", image), 0);
  return image.pixels;
}
}  // namespace

// In the first file the bottom row holds red, green and the top one blue, red, so the expected
// picture starts with blue.
TEST(BmpReader, TwentyFourBitRowsSkipTheirPadding) {
  // Width 2: 6 bytes a row, stride 8; width 3: 9 bytes, stride 12. Rows are
  // stored bottom-up; the padding bytes are junk that must not show.
  EXPECT_EQ(decode(bmpFile(2, 2, 24, 0, 0, {0, 0, 255, 0, 255, 0, 0xEE, 0xEE,  //
                                            255, 0, 0, 0, 0, 255, 0xEE, 0xEE})),
            (std::vector<uint32_t>{kBlue, kRed, kRed, kGreen}));
  EXPECT_EQ(decode(bmpFile(3, 1, 24, 0, 0, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0xEE, 0xEE, 0xEE})),
            (std::vector<uint32_t>{kBlue, kGreen, kRed}));
}

// A row distance worked out from the file's length would be wrong here: at 24 bits, 24 + 7 bytes
// over 2 rows give 15, while the rows lie 12 apart.
TEST(BmpReader, RowsLieAPaddedRowApartWhateverTheFileSizeFieldSays) {
  // Two rows of 3 pixels at each depth, each row padded to 4 bytes with junk;
  // then 7 bytes that are no row (as a colour profile after the rows is).
  struct Depth {
    int bits, entries;
    std::vector<uint8_t> rows;  // bottom row first
    // Top row first, so the second half of the stored rows leads. At 4 bits 0x45 0x6E gives 4, 5,
    // 6 and a spare nibble; at 1 bit 0x5F gives 0, 1, 0 and five spare bits. The spare bits must
    // not show either.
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
      // The size field lies at byte 2, right after the two signature bytes. Each round edits a
      // fresh copy of the file.
      const Bytes edited = withU32At(file, 2, field.value);
      BmpImage image;
      ASSERT_EQ(readBmp(edited, "t.bmp", image), 0) << d.bits << " bits, size field " << field.name;
      EXPECT_EQ(image.pixels, d.picture) << d.bits << " bits, size field " << field.name;
      // Neither leftover bytes nor a size field that promises more than the file holds counts as
      // data cut short.
      EXPECT_FALSE(image.dataEndEarly) << d.bits << " bits, size field " << field.name;
    }
  }
}

TEST(BmpReader, RowsTheFileDoesNotHoldAreLeftAsTheyAre) {
  // Height 3, the data end after the bottom row's pixels: the two rows above
  // stay 0 and the picture is reported as cut.
  BmpImage image;
  ASSERT_EQ(readBmp(bmpFile(1, 3, 24, 0, 0, {0, 255, 0}), "t.bmp", image), 0);
  // The one stored row is the bottom one, so its pixel is the last of the three.
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0, 0, kGreen}));
  EXPECT_TRUE(image.dataEndEarly);
}

TEST(BmpReader, PalettedRowsGiveTheTableColoursFromAfterTheInfoHeader) {
  struct Case {
    const char* name;
    int width, bits, entries;
    std::vector<uint8_t> data;  // one row
    // At 1 bit, 0xA5 gives 1, 0, 1, 0, 0, 1, 0, 1 and the top two bits of 0x80 give the last two
    // pixels, so this row crosses a byte boundary.
    std::vector<int> indices;
  } cases[] = {
      {"8-bit", 3, 8, 256, {1, 200, 3, 0xEE}, {1, 200, 3}},
      {"4-bit, high nibble first", 3, 4, 16, {0x12, 0xF0, 0xEE, 0xEE}, {1, 2, 15}},
      {"1-bit, highest bit first", 10, 1, 2, {0xA5, 0x80, 0xEE, 0xEE}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 0}},
  };
  // The table starts at 14 + infoSize, so at 54, 122 or 138. A reader that assumed 54 would take
  // the fields of the longer headers for colours.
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
  // Three entries take 12 bytes. If the count in the header were ignored, a table of 256 would
  // take 1024 bytes and swallow the pixel data.
  ASSERT_EQ(readBmp(bmpFile(4, 1, 8, 0, 3, {2, 1, 0, 3}, 124, 3), "t.bmp", image), 0);
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{tableColor(2), tableColor(1), tableColor(0), 0}));
  EXPECT_FALSE(image.dataEndEarly);
}

TEST(BmpReader, TopDownRowsComeInPictureOrder) {
  // Height -2: the first stored row is the top one.
  EXPECT_EQ(decode(bmpFile(1, -2, 24, 0, 0, {0, 0, 255, 0, 0, 255, 0, 0})), (std::vector<uint32_t>{kRed, kGreen}));
  EXPECT_EQ(decode(bmpFile(2, -2, 8, 0, 256, {4, 9, 0, 0, 7, 8, 0, 0}, 108)),
            (std::vector<uint32_t>{tableColor(4), tableColor(9), tableColor(7), tableColor(8)}));
  // The sign of the height only tells the row order: the image reports 2, not -2, so callers can
  // size buffers from it.
  BmpImage image;
  ASSERT_EQ(readBmp(bmpFile(1, -2, 24, 0, 0, {0, 0, 255, 0, 0, 255, 0, 0}), "t.bmp", image), 0);
  EXPECT_EQ(image.height, 2);
}

TEST(BmpReader, DataCutShortAreReported) {
  struct Case {
    const char* name;
    Bytes file;
    // A 24-bit row here is 6 pixel bytes and 2 of padding: taking off 2 bytes loses no pixel,
    // taking off 3 reaches the last one. In the 8-bit case 8 bytes are the 4 data bytes and the
    // last table entry.
    size_t cutBytes;  // taken off the end
    // Run-length data count as whole once the last line is ended, even with no end of picture. The
    // bytes 2, 5, 0, 0 are therefore whole at height 1 but cut at height 2, where a line is still
    // to come.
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
    // Only the bytes go; the header still describes the whole picture, as in a file whose copying
    // was broken off.
    c.file.data.resize(c.file.size() - c.cutBytes);
    BmpImage image;
    // Data cut short are no failure: the read gives 0 and the flag alone tells.
    ASSERT_EQ(readBmp(c.file, "t.bmp", image), 0) << c.name;
    EXPECT_EQ(image.dataEndEarly, c.dataEndEarly) << c.name;
  }
}

TEST(BmpReader, EightBitMatchesTheTwentyFourBitFileOfThePicture) {
  Bytes eight = bmpFile(2, 1, 8, 0, 256, {4, 9, 0, 0});
  // Spells out the colours of entries 4 and 9 as blue 7, green 255 - i, red 16 * i, so the table
  // lookup is checked against literal bytes and not against tableColor.
  Bytes full = bmpFile(2, 1, 24, 0, 0, {7, 255 - 4, 64, 7, 255 - 9, 144, 0, 0});
  EXPECT_EQ(decode(eight), decode(full));
}

TEST(BmpReader, RunLengthData) {
  struct Case {
    const char* name;
    int width, height, bits;
    // A pair is a count and a value; a count of 0 starts an escape: 0 ends the line, 1 the
    // picture, 2 is a delta, and 3 or more an absolute stretch padded to an even number of bytes.
    // Five 4-bit pixels take 3 bytes, so 0x99 is the pad; if it were not skipped, 0x99, 2 would be
    // read as a run.
    std::vector<uint8_t> data;
    // Top row first. The delta 1, 1 moves from the bottom left to column 1 of the upper row, so
    // the 9 comes second. Pixels past the right edge do not wrap to the next line, but their bytes
    // are still consumed, or the end code would be missed.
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
    // A pixel the runs pass over is plain 0, not the colour of table entry 0.
    for (int i : c.indices) expected.push_back(i < 0 ? 0 : tableColor(i));
    // Method 1 is RLE8 and 2 is RLE4. Since decode expects the result 0, data that stop early or
    // run past the top row must still be read successfully.
    EXPECT_EQ(decode(bmpFile(c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, 1 << c.bits, c.data)), expected)
        << c.name;
  }
}

TEST(BmpReader, CompressionMethodsAreReadOnlyAtTheirDepths) {
  // Each file's data would read as rows or runs: refused, nothing is decoded.
  struct Case {
    const char* name;
    Bytes file;
    // Compared in full, with the methods that are read at that depth. The method number is
    // unsigned: 0xFFFFFFFF has to appear as 4294967295, not as -1.
    std::string note;
  } cases[] = {
      {"1-bit Huffman 1D in an OS/2 2.x header (as bmpsuite's pal1huffmsb)",
       bmpFile(16, 2, 1, 3, 2, {0x35, 0x9C, 0, 0, 0xB2, 0x01, 0, 0}, 64),
       "its compression method 3 is not read: bit fields, or Huffman 1D in an OS/2 2.x header; at 1 bit per pixel "
       "method 0 is read"},
      {"24-bit RLE24 in an OS/2 2.x header (as bmpsuite's rgb24rle24)",
       bmpFile(4, 2, 24, 4, 0, {4, 255, 0, 0, 0, 0, 4, 0, 0, 255, 0, 1}, 64),
       "its compression method 4 is not read: JPEG, or RLE24 in an OS/2 2.x header; at 24 bits per pixel method 0 "
       "is read"},
      {"8-bit with method 7", bmpFile(2, 1, 8, 7, 256, {2, 5, 0, 1}),
       "its compression method 7 is not read: no method of that number is known; at 8 bits per pixel methods 0 and "
       "1, RLE8, are read"},
      {"8-bit RLE4", bmpFile(2, 1, 8, 2, 256, {2, 5, 0, 1}),
       "its compression method 2 is not read: RLE4, read at 4 bits per pixel only; at 8 bits per pixel methods 0 "
       "and 1, RLE8, are read"},
      {"4-bit RLE8", bmpFile(2, 1, 4, 1, 16, {2, 5, 0, 1}),
       "its compression method 1 is not read: RLE8, read at 8 bits per pixel only; at 4 bits per pixel methods 0 "
       "and 2, RLE4, are read"},
      {"4-bit PNG", bmpFile(2, 1, 4, 5, 16, {0x89, 'P', 'N', 'G'}),
       "its compression method 5 is not read: PNG; at 4 bits per pixel methods 0 and 2, RLE4, are read"},
      {"24-bit RLE8", bmpFile(1, 1, 24, 1, 0, {1, 2, 0, 1}),
       "its compression method 1 is not read: RLE8, read at 8 bits per pixel only; at 24 bits per pixel method 0 "
       "is read"},
      {"1-bit RLE4", bmpFile(8, 1, 1, 2, 2, {8, 1, 0, 1}),
       "its compression method 2 is not read: RLE4, read at 4 bits per pixel only; at 1 bit per pixel method 0 is "
       "read"},
      {"24-bit alpha bit fields", bmpFile(1, 1, 24, 6, 0, {1, 2, 3, 0}),
       "its compression method 6 is not read: alpha bit fields; at 24 bits per pixel method 0 is read"},
      {"8-bit with method 2^32 - 1", bmpFile(1, 1, 8, 0xFFFFFFFF, 256, {1, 0, 0, 0}),
       "its compression method 4294967295 is not read: no method of that number is known; at 8 bits per pixel "
       "methods 0 and 1, RLE8, are read"},
  };
  for (const Case& c : cases) {
    BmpImage image;
    EXPECT_EQ(readBmp(c.file, "t.bmp", image), -1) << c.name;
    EXPECT_TRUE(image.pixels.empty()) << c.name;
    EXPECT_EQ(image.refusalNote, c.note) << c.name;
  }
}

TEST(BmpReader, PixelDataOffsetInsideTheHeadersOrTheTableIsRefused) {
  // 8 bits with 252 colours: the headers and the table take 14 + 40 + 1008
  // bytes. An offset of 54 (as Pillow's mmap_error) would read the table as
  // rows.
  const Bytes table252 = bmpFile(2, 1, 8, 0, 252, {1, 2, 0, 0}, 40, 252);
  struct Case {
    const char* name;
    Bytes file;
    // With no count of colours given, the table is full for its depth: 54 + 16 * 4 = 118 at 4
    // bits, 54 + 256 * 4 = 1078 at 8. A 24-bit file has no table, so its note names the headers
    // alone: 14 + 124 = 138.
    std::string note;  // empty: read
  } cases[] = {
      {"8-bit, offset 54, 252 colours", withU32At(table252, 10, 54),
       "its pixel data offset 54 points inside its headers and colour table, which take its first 1062 bytes"},
      {"8-bit, offset one byte before the table's end", withU32At(table252, 10, 1061),
       "its pixel data offset 1061 points inside its headers and colour table, which take its first 1062 bytes"},
      {"8-bit, offset at the table's end", table252, ""},
      {"4-bit, full table of 16", withU32At(bmpFile(2, 1, 4, 0, 16, {0x12, 0, 0, 0}), 10, 100),
       "its pixel data offset 100 points inside its headers and colour table, which take its first 118 bytes"},
      {"8-bit run-length data too", withU32At(bmpFile(2, 1, 8, 1, 256, {2, 5, 0, 1}), 10, 1077),
       "its pixel data offset 1077 points inside its headers and colour table, which take its first 1078 bytes"},
      {"24-bit, offset inside a V5 header", withU32At(bmpFile(1, 1, 24, 0, 0, {1, 2, 3, 0}, 124), 10, 54),
       "its pixel data offset 54 points inside its headers, which take its first 138 bytes"},
      {"24-bit, offset at the V5 header's end", bmpFile(1, 1, 24, 0, 0, {1, 2, 3, 0}, 124), ""},
  };
  for (const Case& c : cases) {
    BmpImage image;
    // The note decides the expected result, so a case cannot ask for a refusal without saying why.
    EXPECT_EQ(readBmp(c.file, "t.bmp", image), c.note.empty() ? 0 : -1) << c.name;
    EXPECT_EQ(image.refusalNote, c.note) << c.name;
    EXPECT_EQ(image.pixels.empty(), !c.note.empty()) << c.name;
  }
  // The loop only shows that the accepted file gives some pixels; this shows they are the rows'
  // indices and not table bytes.
  BmpImage image;
  ASSERT_EQ(readBmp(table252, "t.bmp", image), 0);
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{tableColor(1), tableColor(2)}));
}

TEST(BmpReader, SidesOverMaxSideAreRefusedFromTheHeader) {
  // The header alone: nothing is decoded, and the size is given back.
  struct Case {
    int width, height;
    int result;
  } cases[] = {{2554, 18803, -1}, {8193, 1, -1}, {1, 8193, -1}, {8192, 1, 0}, {1, 8192, 0}};
  // The limit is inclusive: 8192 passes and 8193 does not. The one-pixel-wide shapes keep the
  // pixel count small, so it is the side that gets them refused.
  for (const Case& c : cases) {
    BmpImage image;
    EXPECT_EQ(readBmp(bmpFile(c.width, c.height, 24, 0, 0, {}), "t.bmp", image, kMaxImagePixels, 8192), c.result)
        << c.width << " x " << c.height;
    // The size is set even on a refusal, so a caller can say how large the picture was.
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // The accepted files hold no pixel data at all, yet they read with result 0 and a full-size
    // buffer.
    EXPECT_EQ(image.pixels.size(), c.result == 0 ? size_t(c.width) * size_t(c.height) : 0u);
  }
}

// The fast row readers against the reference, which reads a byte at a time:
// random uncompressed pictures of every depth, bottom-up and top-down, whole
// and cut at any byte, decoded into buffers full of junk (every pixel must be
// written) and into readBmp's own.
TEST(BmpReader, FastRowsEqualTheReference) {
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    SCOPED_TRACE("case " + std::to_string(caseNo));
    // The seed depends on the case number alone, so a failing case gives the same file on each
    // run. The unsigned arithmetic wraps by design.
    uint32_t seed = caseNo * 2654435761u;
    // Drops the low 8 bits, which repeat after short periods in a generator of this kind and would
    // show in the small remainders taken below.
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    static constexpr int kDepths[] = {24, 8, 4, 1};
    const int bits = kDepths[caseNo % 4];
    const int width = 1 + static_cast<int>(next() % 70), height = 1 + static_cast<int>(next() % 6);
    // Rounds the row's bits up to whole 32-bit words: width 3 at 24 bits is 72 bits, so 3 words or
    // 12 bytes.
    const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    std::vector<uint8_t> data(stride * height);
    // Padding and the spare bits of a row's last byte are random as well, so a path that lets them
    // through differs from the reference.
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(next());
    const int entries = bits == 24 ? 0 : 1 << bits;
    Bytes file = bmpFile(width, caseNo % 3 == 0 ? -height : height, bits, 0, entries, data);
    // Takes off between none and all of the data bytes, so the headers and the table stay whole
    // and the header read below must succeed.
    if (caseNo % 2 == 0) file.data.resize(file.size() - next() % (data.size() + 1));  // cut short, maybe whole
    auto decode = [&](PixelPath path) {
      setPixelPath(path);
      BmpImage image;
      EXPECT_EQ(readBmpHeader(file, "t.bmp", image), 0);
      // Rows the file does not hold are 0 in readBmp's picture, so readBmpPixels has to clear them
      // here to match.
      std::vector<uint32_t> pixels(size_t(width) * height, 0xA5A5A5A5u);
      EXPECT_TRUE(readBmpPixels(file, image, pixels));
      BmpImage whole;
      EXPECT_EQ(readBmp(file, "t.bmp", whole), 0);
      // Comes after both reads, so they use the same path, and before the comparisons, so no later
      // test inherits it.
      resetPixelPathForTests();
      EXPECT_EQ(whole.pixels, pixels);
      EXPECT_EQ(whole.dataEndEarly, image.dataEndEarly);
      return std::make_pair(pixels, image.dataEndEarly);
    };
    const auto reference = decode(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Sse2, PixelPath::Avx2, PixelPath::Fast}) {
      SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)));
      // Compares the pixels and the early-end flag together, so a path that decodes alike but
      // judges a cut file differently fails too.
      EXPECT_EQ(decode(path), reference);
    }
  }
}

TEST(BmpReader, PixelsIntoTooSmallABufferOrAfterARefusalWriteNothing) {
  const Bytes file = bmpFile(2, 2, 24, 0, 0, std::vector<uint8_t>(16, 7));
  BmpImage image;
  // One pixel short of the 4 that the picture needs. The fill of 1 makes even a partial write
  // visible.
  std::vector<uint32_t> small(3, 1);
  EXPECT_FALSE(readBmpPixels(file, image, small));
  // Byte 14 holds the info header's size, and 12 marks the older header.
  EXPECT_FALSE(readBmpPixels(withU32At(file, 14, 12), image, small));  // an OS/2 1.x header
  // Checked once after both calls, so it covers the two of them.
  EXPECT_EQ(small, std::vector<uint32_t>(3, 1));
}
