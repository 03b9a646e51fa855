#include "layers/images/BmpReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "layers/images/ByteReader.h"
#include "layers/images/RefusalNotes.h"
#include "layers/pixels/PixelPath.h"
#include "platform/TerminalText.h"

namespace {
constexpr size_t kFileHeaderBytes = 14;
// The shortest info header whose layout this reader knows; V4 and V5 headers
// extend it.
constexpr uint32_t kMinInfoBytes = 40;
constexpr size_t kHeaderBytes = kFileHeaderBytes + kMinInfoBytes;  // the fields readHeader reads
// The OS/2 1.x (BITMAPCOREHEADER) info header, with 16-bit sizes.
constexpr uint32_t kOs2InfoBytes = 12;

std::string bmpShortFileNote(size_t size) { return shortFileNote(size, kHeaderBytes, "a BMP file's headers"); }

struct BmpHeader {
  uint8_t type[2];
  uint32_t fileSize, reserved, dataOffset, infoSize;
  int32_t width, height;
  uint16_t planes, bitsPerPixel;
  uint32_t compression, imageSize, xResolution, yResolution, colorsUsed;
};

// The picture's rows: how many, and whether the file stores the top one first.
struct BmpRows {
  int64_t count;
  bool topDown;
  // The picture row of the file's row `fileRow`.
  int64_t pictureRow(int64_t fileRow) const { return topDown ? fileRow : count - 1 - fileRow; }
};

BmpHeader readHeader(ByteReader& in) {
  BmpHeader h;
  h.type[0] = in.u8();
  h.type[1] = in.u8();
  h.fileSize = in.u32le();
  h.reserved = in.u32le();
  h.dataOffset = in.u32le();
  h.infoSize = in.u32le();
  h.width = static_cast<int32_t>(in.u32le());
  h.height = static_cast<int32_t>(in.u32le());
  h.planes = in.u16le();
  h.bitsPerPixel = in.u16le();
  h.compression = in.u32le();
  h.imageSize = in.u32le();
  h.xResolution = in.u32le();
  h.yResolution = in.u32le();
  h.colorsUsed = in.u32le();
  return h;
}

// The colour table's entries at 1, 4 and 8 bits (none at 24): colours-used
// when that count fits the bit depth, else all 2^bits.
uint32_t colorTableEntries(const BmpHeader& h) {
  if (h.bitsPerPixel == 24) return 0;
  const uint32_t fullTable = 1u << h.bitsPerPixel;
  return h.colorsUsed >= 1 && h.colorsUsed <= fullTable ? h.colorsUsed : fullTable;
}

// The compression methods read: 0 (none) at every depth, 1 (RLE8) at 8 bits
// and 2 (RLE4) at 4 bits.
bool compressionRead(uint32_t compression, int bits) {
  return compression == 0 || (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
}

// Why a compression method is refused at this depth: the method by its number
// and name (3 and 4 mean one thing in Windows headers, another in OS/2 2.x
// ones), and what is read at the depth.
std::string compressionNote(uint32_t compression, int bits) {
  static constexpr const char* kMethods[] = {
      "none",
      "RLE8, read at 8 bits per pixel only",
      "RLE4, read at 4 bits per pixel only",
      "bit fields, or Huffman 1D in an OS/2 2.x header",
      "JPEG, or RLE24 in an OS/2 2.x header",
      "PNG",
      "alpha bit fields",
  };
  const char* method = compression < std::size(kMethods) ? kMethods[compression] : "no method of that number is known";
  const char* readHere = bits == 8   ? "methods 0 and 1, RLE8, are"
                         : bits == 4 ? "methods 0 and 2, RLE4, are"
                                     : "method 0 is";
  return "its compression method " + std::to_string(compression) + " is not read: " + method + "; at " +
         std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " per pixel " + readHere + " read";
}

// The colour table right after the info header: colours-used entries when
// that count fits the bit depth, else all 2^bits. Entries the file does not
// hold stay 0 and clear `complete`.
ColorTable readColorTable(std::span<const uint8_t> bytes, const BmpHeader& h, bool& complete) {
  ColorTable colors{};
  const uint32_t entries = colorTableEntries(h);
  ByteReader in(bytes);
  in.seek(kFileHeaderBytes + uint64_t{h.infoSize});
  complete = in.remaining() / 4 >= entries;
  for (uint32_t i = 0; i < entries && in.remaining() >= 4; ++i) {
    uint32_t blue = in.u8(), green = in.u8(), red = in.u8();
    in.u8();
    colors[i] = packRgb(red, green, blue);
  }
  return colors;
}

// The distance between two stored rows of `bits`-per-pixel pixels: the
// format pads every row to a whole number of 32-bit words. (The file size
// field says nothing about it: writers put a colour profile or other bytes
// after the rows, or leave the field 0.)
uint64_t rowStride(uint64_t width, int bits) { return (width * static_cast<uint64_t>(bits) + 31) / 32 * 4; }

// The reference reading of uncompressed rows, `stride` bytes apart from the
// data offset, a byte at a time through a checked reader, into pixels that
// are 0 already. Returns false when the file ends before the last row's
// pixels.
template <class PixelOfRow>
bool readRowsReference(std::span<const uint8_t> bytes, const BmpHeader& h, const BmpRows& rows, uint64_t stride,
                       uint32_t* pixels, PixelOfRow pixelOfRow) {
  const uint64_t width = static_cast<uint64_t>(h.width);
  for (int64_t fileRow = 0; fileRow < rows.count; ++fileRow) {
    ByteReader row(bytes);
    row.seek(h.dataOffset + static_cast<uint64_t>(fileRow) * stride);
    if (row.atEnd()) return false;  // the rest of the picture is missing: it stays 0
    uint32_t* dst = pixels + static_cast<uint64_t>(rows.pictureRow(fileRow)) * width;
    pixelOfRow(row, dst, width);
    if (row.failed()) return false;
  }
  return true;
}

void bgrPixelsReference(ByteReader& row, uint32_t* dst, uint64_t width) {
  for (uint64_t x = 0; x < width; ++x) {
    uint32_t blue = row.u8(), green = row.u8(), red = row.u8();
    dst[x] = packRgb(red, green, blue);
  }
}

// The fast row converters read a row's pixel bytes in place (all of them are
// there) and write `width` pixels.
//
// Blue, green, red triples: each little-endian 4-byte load holds a pixel in
// its low three bytes, up to the last pixel, whose load would pass the row.
void bgrRowPlain(const uint8_t* row, uint32_t* dst, size_t width) {
  size_t x = 0;
  for (; x + 1 < width; ++x) {
    uint32_t word;
    std::memcpy(&word, row + 3 * x, 4);
    dst[x] = word & 0x00FFFFFF;
  }
  for (; x < width; ++x) dst[x] = packRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
}

#if defined(__x86_64__)
// Eight pixels from two 16-byte loads, 12 bytes apart, each lane's four
// triples spread to words by one shuffle. The second load reaches 4 bytes
// past the eight pixels, so the loop stops 28 bytes before the row's end.
__attribute__((target("avx2"))) void bgrRowAvx2(const uint8_t* row, uint32_t* dst, size_t width) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  size_t x = 0;
  for (; 3 * x + 28 <= 3 * width; x += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * x));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * x + 12));
    const __m256i triples = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_shuffle_epi8(triples, spread));
  }
  bgrRowPlain(row + 3 * x, dst + x, width - x);
}
#endif

// Colour indices of 8, 4 and 1 bits, the leftmost pixel in the high bits.
void indexRow8(const uint8_t* row, uint32_t* dst, size_t width, const ColorTable& colors) {
  size_t x = 0;
  for (; x + 8 <= width; x += 8) {  // eight indices a load
    uint64_t eight;
    std::memcpy(&eight, row + x, 8);
    for (int i = 0; i < 8; ++i) dst[x + i] = colors[eight >> (8 * i) & 255];
  }
  for (; x < width; ++x) dst[x] = colors[row[x]];
}
void indexRow4(const uint8_t* row, uint32_t* dst, size_t width, const ColorTable& colors) {
  const size_t pairs = width / 2;
  for (size_t i = 0; i < pairs; ++i) {
    dst[2 * i] = colors[row[i] >> 4];
    dst[2 * i + 1] = colors[row[i] & 15];
  }
  if (width & 1) dst[width - 1] = colors[row[pairs] >> 4];
}
void indexRow1(const uint8_t* row, uint32_t* dst, size_t width, const ColorTable& colors) {
  const size_t whole = width / 8;
  for (size_t i = 0; i < whole; ++i)
    for (int bit = 0; bit < 8; ++bit) dst[8 * i + bit] = colors[(row[i] >> (7 - bit)) & 1];
  for (size_t x = whole * 8; x < width; ++x) dst[x] = colors[(row[whole] >> (7 - x % 8)) & 1];
}

// Uncompressed rows, `stride` bytes apart from the data offset, each row's
// bounds checked once: a row wholly in the file is converted in place, the
// one the file ends in from a copy whose bytes past the end are 0 (as the
// reference reads them), and the rows the file does not reach are set to 0.
// Returns false when the file ends before the last row's pixels.
template <class ConvertRow>
bool readRows(std::span<const uint8_t> bytes, const BmpHeader& h, const BmpRows& rows, uint64_t stride, int bits,
              uint32_t* pixels, ConvertRow convertRow) {
  const uint64_t width = static_cast<uint64_t>(h.width);
  const uint64_t rowBytes = (width * static_cast<uint64_t>(bits) + 7) / 8;
  for (int64_t fileRow = 0; fileRow < rows.count; ++fileRow) {
    const uint64_t start = h.dataOffset + static_cast<uint64_t>(fileRow) * stride;
    uint32_t* dst = pixels + static_cast<uint64_t>(rows.pictureRow(fileRow)) * width;
    const uint64_t held = start < bytes.size() ? bytes.size() - start : 0;
    if (held >= rowBytes) {
      convertRow(bytes.data() + start, dst, width);
      continue;
    }
    int64_t missingFrom = fileRow;
    if (held > 0) {
      std::vector<uint8_t> padded(rowBytes, 0);
      std::memcpy(padded.data(), bytes.data() + start, held);
      convertRow(padded.data(), dst, width);
      ++missingFrom;
    }
    for (int64_t missing = missingFrom; missing < rows.count; ++missing)
      std::fill_n(pixels + static_cast<uint64_t>(rows.pictureRow(missing)) * width, width, 0u);
    return false;
  }
  return true;
}

// BI_RLE8 (bits 8) and BI_RLE4 (bits 4) data, stored bottom-up. Returns false
// when the file ends while rows remain and no end-of-picture escape came.
bool readRunLength(std::span<const uint8_t> bytes, const BmpHeader& h, int bits, const ColorTable& colors,
                   uint32_t* pixels) {
  ByteReader in(bytes);
  in.seek(h.dataOffset);
  const int64_t width = h.width;
  int64_t row = h.height - 1;  // output row, top = 0
  int64_t column = 0;
  auto nibble = [bits](uint8_t byte, int i) -> uint8_t {
    return bits == 8 ? byte : (i & 1) ? (byte & 15) : (byte >> 4);
  };
  while (row >= 0 && in.remaining() >= 2) {
    uint8_t count = in.u8();
    uint8_t value = in.u8();
    uint32_t* dst = pixels + row * width;
    if (count > 0) {
      int64_t visible = std::min<int64_t>(count, width - column);
      for (int64_t i = 0; i < visible; ++i) dst[column + i] = colors[nibble(value, static_cast<int>(i))];
      column = std::min<int64_t>(column + count, width);
    } else if (value == 0) {
      column = 0;
      --row;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      uint8_t right = in.u8();
      uint8_t up = in.u8();
      column = std::min<int64_t>(column + right, width);
      row -= up;
    } else {
      size_t dataBytes = bits == 8 ? value : (value + 1u) / 2;
      std::span<const uint8_t> data = in.take(dataBytes + (dataBytes & 1));
      if (data.empty()) data = in.take(std::min(in.remaining(), dataBytes));
      int64_t visible = std::min<int64_t>(value, width - column);
      for (int64_t i = 0; i < visible; ++i) {
        size_t at = bits == 8 ? static_cast<size_t>(i) : static_cast<size_t>(i / 2);
        if (at >= data.size()) break;
        dst[column + i] = colors[nibble(data[at], static_cast<int>(i))];
      }
      column = std::min<int64_t>(column + value, width);
    }
  }
  return row < 0 && !in.failed();
}
}  // namespace

namespace {
// The checks of readBmpHeader, printing its messages when `report` is set.
// Returns 0 with `h`, or -1.
int checkHeader(std::span<const uint8_t> bytes, const std::string& fileName, BmpImage& out, uint64_t maxPixels,
                int64_t maxSide, bool report, BmpHeader& h) {
  ByteReader in(bytes);
  h = readHeader(in);
  bool bm = h.type[0] == 'B' && (h.type[1] == 'M' || h.type[1] == 'A');
  if (!bm) {
    if (report) {
      std::printf("\n\nError : Unsupported file format.");
      std::printf("\n\nFile : %s\n\n", escapeControlBytes(fileName).c_str());  // the name comes from the script
    }
    out.refusalNote = bytes.size() < 2 ? bmpShortFileNote(bytes.size())
                                       : "it starts with the bytes " + hexBytes(bytes.first(2)) +
                                             ", not \"BM\" or \"BA\" as a BMP file does";
    return -1;
  }
  // The info header's size comes first: the fields after it lie elsewhere in
  // the shorter headers (an OS/2 1.x file is often shorter than 54 bytes).
  if (bytes.size() >= kFileHeaderBytes + 4 && h.infoSize < kMinInfoBytes) {
    out.refusalNote = h.infoSize == kOs2InfoBytes
                          ? "its header is the 12-byte OS/2 1.x form; Windows headers of 40 bytes or more are read"
                          : "its info header is " + std::to_string(h.infoSize) +
                                " bytes long; Windows headers of 40 bytes or more are read";
    return -1;
  }
  if (bytes.size() < kHeaderBytes) {
    out.refusalNote = bmpShortFileNote(bytes.size());
    return -1;
  }
  const int bits = h.bitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
    if (report) std::printf("\nError : Unsupported biBitCount.\n\n");
    out.refusalNote = "it has " + std::to_string(bits) + (bits == 1 ? " bit" : " bits") +
                      " per pixel; 1, 4, 8 and 24 bits per pixel are read";
    return -1;
  }
  if (!compressionRead(h.compression, bits)) {
    out.refusalNote = compressionNote(h.compression, bits);
    return -1;
  }
  const BmpRows rows{h.height < 0 ? -int64_t{h.height} : int64_t{h.height}, h.height < 0};
  out.width = h.width;  // the refusal below may name the size
  out.height = static_cast<int32_t>(std::min<int64_t>(rows.count, INT32_MAX));
  if (!imageSizeAllowed(h.width, rows.count, maxPixels, maxSide)) return -1;
  if (h.compression != 0 && rows.topDown) {
    out.refusalNote =
        "it is stored top-down (its height is negative) and run-length encoded, a form the format does not have; "
        "top-down files are read uncompressed";
    return -1;
  }
  // Pixel data that would start inside the headers or the colour table are
  // refused rather than read from there (the table would show as rows).
  const uint64_t headersEnd = kFileHeaderBytes + uint64_t{h.infoSize} + 4 * uint64_t{colorTableEntries(h)};
  if (h.dataOffset < headersEnd) {
    out.refusalNote = "its pixel data offset " + std::to_string(h.dataOffset) + " points inside its headers" +
                      (bits == 24 ? "" : " and colour table") + ", which take its first " +
                      std::to_string(headersEnd) + " bytes";
    return -1;
  }
  return 0;
}
}  // namespace

int readBmpHeader(std::span<const uint8_t> bytes, const std::string& fileName, BmpImage& out, uint64_t maxPixels,
                  int64_t maxSide) {
  BmpHeader h;
  return checkHeader(bytes, fileName, out, maxPixels, maxSide, true, h);
}

bool readBmpPixels(std::span<const uint8_t> bytes, BmpImage& out, std::span<uint32_t> pixels) {
  BmpHeader h;
  BmpImage checked;
  // The size is bounded by `pixels` below, not by a cap.
  if (checkHeader(bytes, "", checked, UINT64_MAX, kAnyImageSide, false, h) != 0) return false;
  const BmpRows rows{h.height < 0 ? -int64_t{h.height} : int64_t{h.height}, h.height < 0};
  const uint64_t width = static_cast<uint64_t>(h.width);
  // Width and height are within the pixel cap, so this stays far from wrapping.
  if (pixels.size() < width * static_cast<uint64_t>(rows.count)) return false;
  const int bits = h.bitsPerPixel;
  const uint64_t stride = rowStride(width, bits);
  const bool runLength = h.compression != 0;
  const bool reference = referencePixelPath();
  // Run-length data and the reference leave the pixels they do not reach 0.
  if (runLength || reference) std::fill_n(pixels.data(), width * static_cast<uint64_t>(rows.count), 0u);

  bool tableComplete = true;
  const ColorTable colors = bits == 24 ? ColorTable{} : readColorTable(bytes, h, tableComplete);
  uint32_t* const dst = pixels.data();
  bool pixelsComplete = true;
  if (runLength) {
    pixelsComplete = readRunLength(bytes, h, bits, colors, dst);
  } else if (reference && bits == 24) {
    pixelsComplete = readRowsReference(bytes, h, rows, stride, dst, bgrPixelsReference);
  } else if (reference) {
    const auto indexRow = [&colors, bits](ByteReader& row, uint32_t* out, uint64_t count) {
      const int perByte = 8 / bits;
      const uint8_t mask = static_cast<uint8_t>((1 << bits) - 1);
      uint8_t byte = 0;
      for (uint64_t x = 0; x < count; ++x) {
        int slot = static_cast<int>(x % perByte);
        if (slot == 0) byte = row.u8();
        out[x] = colors[(byte >> (8 - bits * (slot + 1))) & mask];
      }
    };
    pixelsComplete = readRowsReference(bytes, h, rows, stride, dst, indexRow);
  } else if (bits == 24) {
    void (*bgrRow)(const uint8_t*, uint32_t*, size_t) = bgrRowPlain;
#if defined(__x86_64__)
    if (avx2PixelPath()) bgrRow = bgrRowAvx2;
#endif
    pixelsComplete = readRows(bytes, h, rows, stride, bits, dst, bgrRow);
  } else {
    void (*indexRow)(const uint8_t*, uint32_t*, size_t, const ColorTable&) =
        bits == 8 ? indexRow8 : bits == 4 ? indexRow4 : indexRow1;
    const auto indexRowOfTable = [&](const uint8_t* row, uint32_t* out, size_t count) {
      indexRow(row, out, count, colors);
    };
    pixelsComplete = readRows(bytes, h, rows, stride, bits, dst, indexRowOfTable);
  }
  out.dataEndEarly = !tableComplete || !pixelsComplete;
  return true;
}

int readBmp(std::span<const uint8_t> bytes, const std::string& fileName, BmpImage& out, uint64_t maxPixels,
            int64_t maxSide) {
  if (int refused = readBmpHeader(bytes, fileName, out, maxPixels, maxSide)) return refused;
  out.pixels.resize(static_cast<size_t>(static_cast<uint64_t>(out.width) * static_cast<uint64_t>(out.height)));
  readBmpPixels(bytes, out, out.pixels);
  return 0;
}
