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
// The four start bytes are the first byte, version, encoding and bits per pixel; the corners
// follow as 16-bit values, masked so that negative ones fit. Corners are inclusive: 0 to 1 is 2
// pixels, 5 to 4 is 0, and -32768 to 32767 is 65536. The rest is zero up to byte 128, followed by
// a run of one byte of value 1.
Bytes pcx(std::initializer_list<int> start, int xmin, int ymin, int xmax, int ymax) {
  Bytes b;
  b.u8(start).u16(xmin & 0xFFFF).u16(ymin & 0xFFFF).u16(xmax & 0xFFFF).u16(ymax & 0xFFFF);
  b.fill(128 - b.size(), 0).u8({0xC1, 1});
  return b;
}

// A 2 x 2 PCX of `planes` planes of bytesPerLine bytes, with data for one plane's rows.
Bytes pcxPlanes(int planes, int bytesPerLine) {
  // Byte 65 is the plane count and byte 66 the low half of the line length, whose high half stays
  // 0, so both arguments must be below 256.
  Bytes b = pcx({10, 5, 1, 8}, 0, 0, 1, 1);
  b.data[65] = static_cast<uint8_t>(planes);
  b.data[66] = static_cast<uint8_t>(bytesPerLine);
  return b;
}

// A six-character signature gives exactly 13 bytes. The flags byte is 0, so no colour table
// follows and whatever a case appends is read as the first block.
Bytes gif(const char* signature) { return Bytes().text(signature).u16(4).u16(4).u8({0, 0, 0}); }

// The defaults describe one consistent file: 14 bytes of file header, 40 of info header and 8 of
// pixel data make 62, with the data at 54. infoSize changes the field alone, not the bytes
// written. A case with a real 124-byte header therefore appends 84 bytes and moves the offset to
// 138.
Bytes bmp(const char* type, int32_t width, int32_t height, int bits, uint32_t fileSize = 62, uint32_t offset = 54,
          uint32_t infoSize = 40, uint32_t compression = 0) {
  Bytes b;
  b.text(type).u32(fileSize).u32(0).u32(offset).u32(infoSize).u32(static_cast<uint32_t>(width));
  b.u32(static_cast<uint32_t>(height)).u16(1).u16(bits).u32(compression).fill(20, 0).fill(8, 0x11);
  return b;
}

// The packed data starts at byte 1040, after 16 bytes of fields and the palette. The size field is
// independent of packed.size(), so a case can claim 9 bytes and supply 8.
Bytes rle(uint32_t magic, uint32_t packedSize, uint32_t width, uint32_t height, std::vector<uint8_t> packed) {
  Bytes b;
  b.u32(magic).u32(packedSize).u32(width).u32(height).fill(1024, 0x40).append(packed);
  return b;
}

// A run of 2 pixels on one line: offset table (4) and one token.
const std::vector<uint8_t> kRleLine = {4, 0, 0, 0, 0xFE, 0xFF, 255, 1};

// Works on a copy, and the size is chosen one byte short of a limit in several cases: 127 for a
// PCX header, 12 for a GIF screen, 53 for BMP headers and 1039 for the RLE palette.
Bytes cut(Bytes b, size_t size) {
  b.data.resize(size);
  return b;
}

// A reader's result code; `note` gets what the reader says of a refusal.
using Reader = std::function<int(std::span<const uint8_t>, std::string& note)>;

// A new PcxImage per call means that the note can only come from this read and not from a row
// before it.
int pcxReader(std::span<const uint8_t> bytes, std::string& note) {
  PcxImage image;
  int result = readPcx(bytes, image);
  note = image.refusalNote;
  return result;
}
// Covers the size query on its own. It has its own codes, -11 for a file shorter than the
// signature, -12 for a wrong signature and -13 for a cut or oversized screen, where read_gif
// answers the first two with -4 and -5.
int sizeReader(std::span<const uint8_t> bytes, std::string& note) {
  int width = 0, height = 0;
  return get_size(bytes, width, height, kMaxImagePixels, &note);
}
// The 16 indices match the 4 x 4 screen that gif() writes. A case with a larger screen needs a
// larger buffer here; the oversized one goes through sizeReader, which takes no pixels.
int gifReader(std::span<const uint8_t> bytes, std::string& note) {
  std::vector<uint8_t> indices(16);
  ColorTable colors;
  return read_gif(bytes, indices, colors, nullptr, &note);
}
// The name passed here turns up in the text the reader prints, so it must stay the same as in the
// expected unsupportedFormat.
int bmpReader(std::span<const uint8_t> bytes, std::string& note) {
  BmpImage image;
  int result = readBmp(bytes, "bad.bmp", image);
  note = image.refusalNote;
  return result;
}
// The enum is cast so that its results fit the table's int codes, where 0 stands for success.
int jpegReader(std::span<const uint8_t> bytes, std::string& note) {
  JpegImage image;
  int result = static_cast<int>(readJpeg(bytes, image));
  note = image.refusalNote;
  return result;
}
// This reader reports a code without a reason, so the note stays empty and the RLE rows leave
// theirs at the default.
int rleReader(std::span<const uint8_t> bytes, std::string&) {
  RleSprite sprite;
  return readRleFile(bytes, sprite);
}
// Needs the fields and the palette but not the packed data: a file that claims 8 packed bytes and
// has none still gives code 0.
int rlePaletteReader(std::span<const uint8_t> bytes, std::string&) {
  ColorTable palette;
  return readRlePalette(bytes, palette);
}

constexpr int kJpegHeader = static_cast<int>(JpegResult::HeaderFailed);

// A row with code 0 is a file that must be read. Such rows stand beside refused neighbours to fix
// the boundary, for example LZW code size 1 beside 0, or a negative BMP height of -1 beside -2^31.
struct BadFile {
  const char* name;
  Reader reader;
  Bytes bytes;
  int code;
  // Why the reader refuses the file; "" where it reads it, and where the
  // picture's size alone refuses it (the loader then names the size).
  std::string note = "";
  // Compared exactly, so "" requires silence. It is a bare pointer, and the string behind it has
  // to live as long as the table.
  const char* standardOutput = "";
};

// The PCX note of a plane layout not read.
std::string pcxLayout(const char* layout) {
  // The reader's note comes without the brackets that the loader's message puts around it.
  return std::string(layout) + "; 8 bits in one plane and 8 bits in three planes are read";
}
// A 2 x 2 PCX of `bits` bits per pixel in `planes` planes.
Bytes pcxLayoutFile(int bits, int planes) {
  // Replaces the 8 bits per pixel that pcxPlanes wrote. With a plane count of 0, the reader's note
  // speaks of one plane, so 0 is treated like 1.
  Bytes b = pcxPlanes(planes, 2);
  b.data[3] = static_cast<uint8_t>(bits);
  return b;
}

// Shared endings of the notes. The rows put the varying part in front, as in "the file has 53
// bytes, " followed by this text, so a change of wording in a reader is followed up in one place.
constexpr const char* kBmpShort = "fewer than the 54 bytes of a BMP file's headers";
constexpr const char* kBmpWindowsHeaders = "; Windows headers of 40 bytes or more are read";
constexpr const char* kBmpDepths = " per pixel; 1, 4, 8 and 24 bits per pixel are read";
constexpr const char* kGifShort = "fewer than the 13 bytes of a GIF file's signature and screen descriptor";
constexpr const char* kGifNoImage = "the file ends before any image: it holds no picture";
constexpr const char* kGifCodeSizes = "; sizes 1 to 11 are read";
// An OS/2 1.x BMP of one 24-bit pixel: 14 + 12 header bytes, one padded row.
Bytes os2Bmp() {
  // At 30 bytes the file is complete for its form, though shorter than the 54 bytes of the Windows
  // headers. The expected note names the OS/2 header and not the length, so the header's size has
  // to be looked at before the file is called too short.
  Bytes b;
  b.text("BM").u32(30).u32(0).u32(26).u32(12).u16(1).u16(1).u16(1).u16(24);
  return b.u8({1, 2, 3, 0});
}
}  // namespace

// Feeds the table to the readers directly, without a loader, so codes and notes are seen before
// they become a message. Rows refused for the picture's size alone expect an empty note.
TEST(ImageMalformed, EachBadFileGivesItsCode) {
  // Has to be declared before the table and outlive it, since the rows keep pointers from its
  // c_str().
  const std::string unsupportedFormat = "\n\nError : Unsupported file format.\n\nFile : bad.bmp\n\n";
  const char* const unsupportedBits = "\nError : Unsupported biBitCount.\n\n";
  // In the RLE rows the eight packed bytes are a 4-byte offset and one token, and mostly a single
  // value is off. Height 3 needs a 12-byte table, more than there is; offset 8 lies at the end of
  // the data and offset 0 inside the table. Width 3 leaves the run of 2 short, and width 1 makes
  // it overrun. The bytes 2, 4 form the count 1026, two alpha and index pairs, of which one is
  // present.
  const BadFile cases[] = {
      {"pcx manufacturer", pcxReader, pcx({11, 5, 1, 8}, 0, 0, 1, 1), -1,
       "its first byte is 11, not 10 as a PCX file's is"},
      {"pcx version", pcxReader, pcx({10, 3, 1, 8}, 0, 0, 1, 1), -1, "its version is 3; version 5 is read"},
      {"pcx encoding 0", pcxReader, pcx({10, 5, 0, 8}, 0, 0, 1, 1), -1,
       "it is not run-length encoded (encoding 0); encoding 1, run-length, is read"},
      {"pcx 4 bits", pcxReader, pcx({10, 5, 1, 4}, 0, 0, 1, 1), -1, pcxLayout("4 bits per pixel in one plane")},
      {"pcx width 0", pcxReader, pcx({10, 5, 1, 8}, 5, 0, 4, 1), -1},
      {"pcx height below 0", pcxReader, pcx({10, 5, 1, 8}, 0, 0, 1, -3), -1},
      {"pcx 65536 x 65536", pcxReader, pcx({10, 5, 1, 8}, -32768, -32768, 32767, 32767), -1},
      {"pcx 8193 x 8193", pcxReader, pcx({10, 5, 1, 8}, 0, 0, 8192, 8192), -1},
      {"pcx header cut", pcxReader, cut(pcx({10, 5, 1, 8}, 0, 0, 1, 1), 127), -1,
       "the file has 127 bytes, fewer than the 128 bytes of a PCX header"},
      {"pcx empty", pcxReader, Bytes(), -1, "the file has 0 bytes, fewer than the 128 bytes of a PCX header"},
      {"pcx fine", pcxReader, pcx({10, 5, 1, 8}, 0, 0, 1, 1), 0},
      {"pcx 2 planes", pcxReader, pcxPlanes(2, 2), -1, pcxLayout("8 bits per pixel in 2 planes")},
      {"pcx 4 planes", pcxReader, pcxPlanes(4, 2), -1, pcxLayout("8 bits per pixel in 4 planes")},
      {"pcx 1 bit in 4 planes", pcxReader, pcxLayoutFile(1, 4), -1, pcxLayout("1 bit per pixel in 4 planes")},
      {"pcx 1 bit in 3 planes", pcxReader, pcxLayoutFile(1, 3), -1, pcxLayout("1 bit per pixel in 3 planes")},
      {"pcx 1 bit in 2 planes", pcxReader, pcxLayoutFile(1, 2), -1, pcxLayout("1 bit per pixel in 2 planes")},
      {"pcx 1 bit in one plane", pcxReader, pcxLayoutFile(1, 1), -1, pcxLayout("1 bit per pixel in one plane")},
      {"pcx 2 bits in one plane", pcxReader, pcxLayoutFile(2, 1), -1, pcxLayout("2 bits per pixel in one plane")},
      {"pcx 4 bits in one plane", pcxReader, pcxLayoutFile(4, 1), -1, pcxLayout("4 bits per pixel in one plane")},
      {"pcx 4 bits, plane count 0", pcxReader, pcxLayoutFile(4, 0), -1, pcxLayout("4 bits per pixel in one plane")},
      {"pcx 3 planes with lines shorter than the width", pcxReader, pcxPlanes(3, 1), -1,
       "its three planes have lines of 1 bytes, fewer than its width of 2 pixels"},
      {"pcx 3 planes", pcxReader, pcxPlanes(3, 2), 0},

      {"get_size empty", sizeReader, Bytes(), -11, std::string("the file has 0 bytes, ") + kGifShort},
      {"get_size 5 bytes", sizeReader, cut(gif("GIF89a"), 5), -11, std::string("the file has 5 bytes, ") + kGifShort},
      {"get_size GIX", sizeReader, gif("GIX89a"), -12,
       "it starts with the bytes 0x47 0x49 0x58, not \"GIF\" as a GIF file does"},
      {"get_size screen cut", sizeReader, cut(gif("GIF89a"), 12), -13,
       std::string("the file has 12 bytes, ") + kGifShort},
      {"get_size screen too large", sizeReader, Bytes().text("GIF89a").u16(65535).u16(65535).u8({0, 0, 0}), -13},
      {"read_gif 5 bytes", gifReader, cut(gif("GIF89a"), 5), -4, std::string("the file has 5 bytes, ") + kGifShort},
      {"read_gif GIX", gifReader, gif("GIX89a"), -5,
       "it starts with the bytes 0x47 0x49 0x58, not \"GIF\" as a GIF file does"},
      {"read_gif screen cut", gifReader, cut(gif("GIF89a"), 12), -6,
       std::string("the file has 12 bytes, ") + kGifShort},
      {"read_gif trailer first", gifReader, gif("GIF89a").u8({'!', 0xF9, 1, 0, 0, ';'}), -7,
       "its trailer comes before any image: it holds no picture"},
      {"read_gif ends after the screen", gifReader, gif("GIF89a"), -7, kGifNoImage},
      {"read_gif ends in an extension", gifReader, gif("GIF89a").u8({'!', 0xFE, 200, 1}), -7, kGifNoImage},
      {"read_gif descriptor cut", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4}), -8,
       "its image descriptor is cut short by the end of the file"},
      {"read_gif code size 0", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 0}), -9,
       std::string("its image's LZW minimum code size is 0") + kGifCodeSizes},
      {"read_gif code size 1 reads", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 1}), 0},
      {"read_gif code size 12", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 12}), -9,
       std::string("its image's LZW minimum code size is 12") + kGifCodeSizes},
      {"read_gif code size missing", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0}), -9,
       std::string("the file ends before its image's LZW minimum code size") + kGifCodeSizes},
      {"read_gif no image data", gifReader, gif("GIF89a").u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 2}), 0},

      {"bmp type", bmpReader, bmp("BX", 1, 1, 24), -1,
       "it starts with the bytes 0x42 0x58, not \"BM\" or \"BA\" as a BMP file does", unsupportedFormat.c_str()},
      {"bmp of 1 byte", bmpReader, Bytes().text("B"), -1, std::string("the file has 1 byte, ") + kBmpShort,
       unsupportedFormat.c_str()},
      {"bmp BA reads like BM", bmpReader, bmp("BA", 1, 1, 24), 0},
      {"bmp 16 bits", bmpReader, bmp("BM", 1, 1, 16), -1, std::string("it has 16 bits") + kBmpDepths,
       unsupportedBits},
      {"bmp 32 bits", bmpReader, bmp("BM", 1, 1, 32), -1, std::string("it has 32 bits") + kBmpDepths,
       unsupportedBits},
      {"bmp 32 bits, V5 header", bmpReader, bmp("BM", 1, 1, 32, 62 + 84, 54 + 84, 124, 3).fill(84, 0), -1,
       std::string("it has 32 bits") + kBmpDepths, unsupportedBits},
      {"bmp 0 bits", bmpReader, bmp("BM", 1, 1, 0), -1, std::string("it has 0 bits") + kBmpDepths, unsupportedBits},
      {"bmp header cut", bmpReader, cut(bmp("BM", 1, 1, 24), 53), -1,
       std::string("the file has 53 bytes, ") + kBmpShort},
      {"bmp height 0", bmpReader, bmp("BM", 1, 0, 24), -1},
      {"bmp height negative reads top-down", bmpReader, bmp("BM", 1, -1, 24), 0},
      {"bmp height -2^31", bmpReader, bmp("BM", 1, INT32_MIN, 24), -1},
      {"bmp top-down run-length", bmpReader, bmp("BM", 1, -1, 8, 62 + 1024, 54, 40, 1).fill(1024, 0), -1,
       "it is stored top-down (its height is negative) and run-length encoded, a form the format does not have; "
       "top-down files are read uncompressed"},
      {"bmp 12-byte core header", bmpReader, bmp("BM", 1, 1, 24, 62, 54, 12), -1,
       std::string("its header is the 12-byte OS/2 1.x form") + kBmpWindowsHeaders},
      {"bmp OS/2 1.x file of 30 bytes", bmpReader, os2Bmp(), -1,
       std::string("its header is the 12-byte OS/2 1.x form") + kBmpWindowsHeaders},
      {"bmp 16-byte info header", bmpReader, bmp("BM", 1, 1, 24, 62, 54, 16), -1,
       std::string("its info header is 16 bytes long") + kBmpWindowsHeaders},
      {"bmp info header size 0", bmpReader, bmp("BM", 1, 1, 24, 62, 54, 0), -1,
       std::string("its info header is 0 bytes long") + kBmpWindowsHeaders},
      {"bmp info header past the data offset", bmpReader, bmp("BM", 1, 1, 24, 62, 54, 124), -1,
       "its pixel data offset 54 points inside its headers, which take its first 138 bytes"},
      {"bmp V5 header", bmpReader, bmp("BM", 1, 1, 24, 62 + 84, 54 + 84, 124).fill(84, 0), 0},
      {"bmp width 0", bmpReader, bmp("BM", 0, 1, 24), -1},
      {"bmp width negative", bmpReader, bmp("BM", -2, 1, 24), -1},
      {"bmp 70000 x 70000", bmpReader, bmp("BM", 70000, 70000, 8), -1},
      {"bmp compression 3 at 24 bits", bmpReader, bmp("BM", 1, 1, 24, 62, 54, 40, 3), -1,
       "its compression method 3 is not read: bit fields, or Huffman 1D in an OS/2 2.x header; at 24 bits per pixel "
       "method 0 is read"},
      // The file size field plays no part: the rows are the format's.
      {"bmp file size field 0", bmpReader, bmp("BM", 1, 1, 24, 0, 54), 0},
      {"bmp file size field below one row", bmpReader, bmp("BM", 3, 1, 24, 56, 54), 0},
      {"bmp data offset past the file", bmpReader, bmp("BM", 1, 1, 24, 62, 5000), 0},

      {"jpeg empty", jpegReader, Bytes(), kJpegHeader, "the file is empty"},
      {"jpeg not a jpeg", jpegReader, Bytes().text("not a jpeg at all"), kJpegHeader,
       "it starts with the bytes 0x6E 0x6F, not the JPEG start marker 0xFF 0xD8"},
      {"jpeg header cut", jpegReader, jpegFrameOnly(8, 8, 3), kJpegHeader,
       "the file ends before its header does; libjpeg-turbo says: Invalid JPEG file structure: missing SOS marker"},
      {"jpeg 2 channels", jpegReader, jpegFrameOnly(8, 8, 2), kJpegHeader,
       "the file ends before its header does; libjpeg-turbo says: Invalid JPEG file structure: missing SOS marker"},
      {"jpeg 2 channels with a scan", jpegReader, jpegWithScan(8, 8, 2), static_cast<int>(JpegResult::DataFailed),
       "it has 2 channels; grey files of 1 channel, colour ones of 3 and CMYK ones of 4 are read"},
      {"jpeg fine", jpegReader, jpegWithScan(8, 8, 1), 0},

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
    std::string note;
    int code = c.reader(c.bytes, note);
    // The capture ends before the comparisons, because GoogleTest reports failures on stdout and
    // they would otherwise be swallowed.
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(note, c.note) << c.name;
    EXPECT_EQ(printed, c.standardOutput) << c.name;
  }
}

// Shows at which stage JPEG files are refused: when the header itself can be read, a bad channel
// count or an excessive size gives DataFailed, not HeaderFailed.
TEST(ImageMalformed, JpegChannelsAndSizeRefusedAtTheDataRead) {
  // A valid frame and scan header whose frame is then claimed bigger than the cap.
  Bytes small = jpegWithScan(8, 8, 1);
  JpegImage image;
  // Proves that the unchanged file reads, so the refusal that follows is due to the two patched
  // bytes.
  EXPECT_EQ(readJpeg(small, image), JpegResult::Ok);
  Bytes huge = small;
  // JPEG stores height and width with the high byte first, so setting that byte turns 8 into
  // 0xFF08, or 65288. That is still under libjpeg's own limit of 65500 per side, so the header
  // passes and the cap on pixels does the refusing, at more than 4 billion of them.
  huge.data[76] = 0xFF;  // height 0xFF08
  huge.data[78] = 0xFF;  // width 0xFF08
  EXPECT_EQ(readJpeg(huge, image), JpegResult::DataFailed);
  // Includes a scan on purpose. A file with nothing but the frame would already fail at the
  // header, as the table's frame-only rows do, and the channel check would not be reached.
  Bytes twoChannels = jpegWithScan(8, 8, 2);
  EXPECT_EQ(readJpeg(twoChannels, image), JpegResult::DataFailed);
}
