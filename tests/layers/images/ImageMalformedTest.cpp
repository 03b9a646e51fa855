// Every result code of the decoders, each from a minimal bad file.
#include <gtest/gtest.h>

#include <functional>

#include "layers/images/BmpReader.h"
#include "layers/images/GifReader.h"
#include "layers/ImageFixtures.h"
#include "layers/images/JpegDecoder.h"
#include "layers/images/PcxReader.h"
#include "layers/images/RleFile.h"

namespace {
Bytes pcx(std::initializer_list<int> start, int xmin, int ymin, int xmax, int ymax) {
  Bytes b;
  b.u8(start).u16(xmin & 0xFFFF).u16(ymin & 0xFFFF).u16(xmax & 0xFFFF).u16(ymax & 0xFFFF);
  b.fill(128 - b.size(), 0).u8({0xC1, 1});
  return b;
}

// A 2 x 2 PCX of `planes` planes of bytesPerLine bytes, with data for one plane's rows.
Bytes pcxPlanes(int planes, int bytesPerLine) {
  Bytes b = pcx({10, 5, 1, 8}, 0, 0, 1, 1);
  b.data[65] = static_cast<uint8_t>(planes);
  b.data[66] = static_cast<uint8_t>(bytesPerLine);
  return b;
}

Bytes gif(const char* signature) { return Bytes().text(signature).u16(4).u16(4).u8({0, 0, 0}); }

Bytes bmp(const char* type, int32_t width, int32_t height, int bits, uint32_t fileSize = 62, uint32_t offset = 54,
          uint32_t infoSize = 40, uint32_t compression = 0) {
  Bytes b;
  b.text(type).u32(fileSize).u32(0).u32(offset).u32(infoSize).u32(static_cast<uint32_t>(width));
  b.u32(static_cast<uint32_t>(height)).u16(1).u16(bits).u32(compression).fill(20, 0).fill(8, 0x11);
  return b;
}

Bytes rle(uint32_t magic, uint32_t packedSize, uint32_t width, uint32_t height, std::vector<uint8_t> packed) {
  Bytes b;
  b.u32(magic).u32(packedSize).u32(width).u32(height).fill(1024, 0x40).append(packed);
  return b;
}

// A run of 2 pixels on one line: offset table (4) and one token.
const std::vector<uint8_t> kRleLine = {4, 0, 0, 0, 0xFE, 0xFF, 255, 1};

Bytes cut(Bytes b, size_t size) {
  b.data.resize(size);
  return b;
}

using Reader = std::function<int(std::span<const uint8_t>)>;

int pcxReader(std::span<const uint8_t> bytes) {
  PcxImage image;
  return readPcx(bytes, image);
}
int sizeReader(std::span<const uint8_t> bytes) {
  int width = 0, height = 0;
  return get_size(bytes, width, height);
}
int gifReader(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> indices(16);
  ColorTable colors;
  return read_gif(bytes, indices, colors);
}
int bmpReader(std::span<const uint8_t> bytes) {
  BmpImage image;
  return readBmp(bytes, "bad.bmp", image);
}
int jpegReader(std::span<const uint8_t> bytes) {
  JpegImage image;
  return static_cast<int>(readJpeg(bytes, image));
}
int rleReader(std::span<const uint8_t> bytes) {
  RleSprite sprite;
  return readRleFile(bytes, sprite);
}
int rlePaletteReader(std::span<const uint8_t> bytes) {
  ColorTable palette;
  return readRlePalette(bytes, palette);
}

constexpr int kJpegHeader = static_cast<int>(JpegResult::HeaderFailed);

struct BadFile {
  const char* name;
  Reader reader;
  Bytes bytes;
  int code;
  const char* standardOutput = "";
};
}  // namespace

TEST(ImageMalformed, EachBadFileGivesItsCode) {
  const BadFile cases[] = {
      {"pcx manufacturer", pcxReader, pcx({11, 5, 1, 8}, 0, 0, 1, 1), -1},
      {"pcx version", pcxReader, pcx({10, 3, 1, 8}, 0, 0, 1, 1), -1},
      {"pcx encoding 0", pcxReader, pcx({10, 5, 0, 8}, 0, 0, 1, 1), -1},
      {"pcx 4 bits", pcxReader, pcx({10, 5, 1, 4}, 0, 0, 1, 1), -1},
      {"pcx width 0", pcxReader, pcx({10, 5, 1, 8}, 5, 0, 4, 1), -1},
      {"pcx height below 0", pcxReader, pcx({10, 5, 1, 8}, 0, 0, 1, -3), -1},
      {"pcx 65536 x 65536", pcxReader, pcx({10, 5, 1, 8}, -32768, -32768, 32767, 32767), -1},
      {"pcx 8193 x 8193", pcxReader, pcx({10, 5, 1, 8}, 0, 0, 8192, 8192), -1},
      {"pcx header cut", pcxReader, cut(pcx({10, 5, 1, 8}, 0, 0, 1, 1), 127), -1},
      {"pcx fine", pcxReader, pcx({10, 5, 1, 8}, 0, 0, 1, 1), 0},
      {"pcx 2 planes", pcxReader, pcxPlanes(2, 2), -1},
      {"pcx 4 planes", pcxReader, pcxPlanes(4, 2), -1},
      {"pcx 3 planes with lines shorter than the width", pcxReader, pcxPlanes(3, 1), -1},
      {"pcx 3 planes", pcxReader, pcxPlanes(3, 2), 0},

      {"get_size 5 bytes", sizeReader, cut(gif("GIF89a"), 5), -11},
      {"get_size GIX", sizeReader, gif("GIX89a"), -12},
      {"get_size screen cut", sizeReader, cut(gif("GIF89a"), 12), -13},
      {"get_size screen too large", sizeReader, Bytes().text("GIF89a").u16(65535).u16(65535).u8({0, 0, 0}), -13},
      {"read_gif 5 bytes", gifReader, cut(gif("GIF89a"), 5), -4},
      {"read_gif GIX", gifReader, gif("GIX89a"), -5},
      {"read_gif screen cut", gifReader, cut(gif("GIF89a"), 12), -6},
      {"read_gif trailer first", gifReader, gif("GIF89a").u8({'!', 0xF9, 1, 0, 0, ';'}), -7},
      {"read_gif ends after the screen", gifReader, gif("GIF89a"), -7},
      {"read_gif ends in an extension", gifReader, gif("GIF89a").u8({'!', 0xFE, 200, 1}), -7},
      {"read_gif descriptor cut", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4}), -8},
      {"read_gif code size 0", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 0}), -9},
      {"read_gif code size 1 reads", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 1}), 0},
      {"read_gif code size 12", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 12}), -9},
      {"read_gif code size missing", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0}), -9},
      {"read_gif no image data", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 2}), 0},

      {"bmp type", bmpReader, bmp("BX", 1, 1, 24), -1, "\n\nError : Unsupported file format.\n\nFile : bad.bmp\n\n"},
      {"bmp BA reads like BM", bmpReader, bmp("BA", 1, 1, 24), 0},
      {"bmp 16 bits", bmpReader, bmp("BM", 1, 1, 16), -1, "\nError : Unsupported biBitCount.\n\n"},
      {"bmp header cut", bmpReader, cut(bmp("BM", 1, 1, 24), 53), -1},
      {"bmp height 0", bmpReader, bmp("BM", 1, 0, 24), -1},
      {"bmp height negative reads top-down", bmpReader, bmp("BM", 1, -1, 24), 0},
      {"bmp height -2^31", bmpReader, bmp("BM", 1, INT32_MIN, 24), -1},
      {"bmp top-down run-length", bmpReader, bmp("BM", 1, -1, 8, 62 + 1024, 54, 40, 1).fill(1024, 0), -1},
      {"bmp 12-byte core header", bmpReader, bmp("BM", 1, 1, 24, 62, 54, 12), -1},
      {"bmp info header past the data offset", bmpReader, bmp("BM", 1, 1, 24, 62, 54, 124), -1},
      {"bmp V5 header", bmpReader, bmp("BM", 1, 1, 24, 62 + 84, 54 + 84, 124).fill(84, 0), 0},
      {"bmp width 0", bmpReader, bmp("BM", 0, 1, 24), -1},
      {"bmp width negative", bmpReader, bmp("BM", -2, 1, 24), -1},
      {"bmp 70000 x 70000", bmpReader, bmp("BM", 70000, 70000, 8), -1},
      // The file size field plays no part: the rows are the format's.
      {"bmp file size field 0", bmpReader, bmp("BM", 1, 1, 24, 0, 54), 0},
      {"bmp file size field below one row", bmpReader, bmp("BM", 3, 1, 24, 56, 54), 0},
      {"bmp data offset past the file", bmpReader, bmp("BM", 1, 1, 24, 62, 5000), 0},

      {"jpeg empty", jpegReader, Bytes(), kJpegHeader},
      {"jpeg not a jpeg", jpegReader, Bytes().text("not a jpeg at all"), kJpegHeader},
      {"jpeg header cut", jpegReader, jpegFrameOnly(8, 8, 3), kJpegHeader},
      {"jpeg 2 channels", jpegReader, jpegFrameOnly(8, 8, 2), kJpegHeader},

      {"rle magic", rleReader, rle(0xBEEE, 8, 2, 1, kRleLine), kRleBadMagic},
      {"rle magic, palette", rlePaletteReader, rle(0xEFBE0000, 8, 2, 1, kRleLine), kRleBadMagic},
      {"rle header cut", rleReader, cut(rle(0xBEEF, 8, 2, 1, {}), 12), kRleBadData},
      {"rle palette cut", rlePaletteReader, cut(rle(0xBEEF, 8, 2, 1, {}), 1039), kRleBadData},
      {"rle palette fine", rlePaletteReader, rle(0xBEEF, 8, 2, 1, {}), 0},
      {"rle packed data cut", rleReader, rle(0xBEEF, 9, 2, 1, kRleLine), kRleBadData},
      {"rle width 0", rleReader, rle(0xBEEF, 8, 0, 1, kRleLine), kRleBadData},
      {"rle height 0", rleReader, rle(0xBEEF, 0, 2, 0, {}), kRleBadData},
      {"rle width negative", rleReader, rle(0xBEEF, 8, 0xFFFFFFFE, 1, kRleLine), kRleBadData},
      {"rle offset table past the data", rleReader, rle(0xBEEF, 8, 2, 3, kRleLine), kRleBadData},
      {"rle offset past the data", rleReader, rle(0xBEEF, 8, 2, 1, {8, 0, 0, 0, 0xFE, 0xFF, 255, 1}), kRleBadData},
      {"rle offset into the table", rleReader, rle(0xBEEF, 8, 2, 1, {0, 0, 0, 0, 0xFE, 0xFF, 255, 1}), kRleBadData},
      {"rle tokens short of the width", rleReader, rle(0xBEEF, 8, 3, 1, kRleLine), kRleBadData},
      {"rle token past the line end", rleReader, rle(0xBEEF, 8, 1, 1, kRleLine), kRleBadData},
      {"rle count 0", rleReader, rle(0xBEEF, 8, 2, 1, {4, 0, 0, 0, 0, 0, 255, 1}), kRleBadData},
      {"rle literal body cut", rleReader, rle(0xBEEF, 8, 2, 1, {4, 0, 0, 0, 2, 0, 255, 1}), kRleBadData},
      {"rle pairs body cut", rleReader, rle(0xBEEF, 8, 2, 1, {4, 0, 0, 0, 2, 4, 255, 1}), kRleBadData},
      {"rle fine", rleReader, rle(0xBEEF, 8, 2, 1, kRleLine), 0},
  };
  for (const BadFile& c : cases) {
    testing::internal::CaptureStdout();
    int code = c.reader(c.bytes);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(printed, c.standardOutput) << c.name;
  }
}

TEST(ImageMalformed, JpegChannelsAndSizeRefusedAtTheDataRead) {
  // A valid frame and scan header whose frame is then claimed bigger than the cap.
  Bytes small = jpegWithScan(8, 8, 1);
  JpegImage image;
  EXPECT_EQ(readJpeg(small, image), JpegResult::Ok);
  Bytes huge = small;
  huge.data[76] = 0xFF;  // height 0xFF08
  huge.data[78] = 0xFF;  // width 0xFF08
  EXPECT_EQ(readJpeg(huge, image), JpegResult::DataFailed);
  Bytes twoChannels = jpegWithScan(8, 8, 2);
  EXPECT_EQ(readJpeg(twoChannels, image), JpegResult::DataFailed);
}
