#include "layers/images/BmpReader.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "layers/images/ByteReader.h"
#include "platform/TerminalText.h"

namespace {
constexpr size_t kFileHeaderBytes = 14;
// The shortest info header whose layout this reader knows; V4 and V5 headers
// extend it.
constexpr uint32_t kMinInfoBytes = 40;
constexpr size_t kHeaderBytes = kFileHeaderBytes + kMinInfoBytes;  // the fields readHeader reads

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

// Uncompressed rows, `stride` bytes apart from the data offset. Returns false
// when the file ends before the last row's pixels.
template <class PixelOfRow>
bool readRows(std::span<const uint8_t> bytes, const BmpHeader& h, const BmpRows& rows, uint64_t stride,
              BmpImage& out, PixelOfRow pixelOfRow) {
  const uint64_t width = static_cast<uint64_t>(h.width);
  for (int64_t fileRow = 0; fileRow < rows.count; ++fileRow) {
    ByteReader row(bytes);
    row.seek(h.dataOffset + static_cast<uint64_t>(fileRow) * stride);
    if (row.atEnd()) return false;  // the rest of the picture is missing: it stays 0
    uint32_t* dst = out.pixels.data() + static_cast<uint64_t>(rows.pictureRow(fileRow)) * width;
    pixelOfRow(row, dst, width);
    if (row.failed()) return false;
  }
  return true;
}

// BI_RLE8 (bits 8) and BI_RLE4 (bits 4) data, stored bottom-up. Returns false
// when the file ends while rows remain and no end-of-picture escape came.
bool readRunLength(std::span<const uint8_t> bytes, const BmpHeader& h, int bits, const ColorTable& colors,
                   BmpImage& out) {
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
    uint32_t* dst = out.pixels.data() + row * width;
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

int readBmp(std::span<const uint8_t> bytes, const std::string& fileName, BmpImage& out, uint64_t maxPixels,
            int64_t maxSide) {
  ByteReader in(bytes);
  BmpHeader h = readHeader(in);
  bool bm = h.type[0] == 'B' && (h.type[1] == 'M' || h.type[1] == 'A');
  if (!bm) {
    std::printf("\n\nError : Unsupported file format.");
    std::printf("\n\nFile : %s\n\n", escapeControlBytes(fileName).c_str());  // the name comes from the script
    return -1;
  }
  if (bytes.size() < kHeaderBytes) return -1;
  const int bits = h.bitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
    std::printf("\nError : Unsupported biBitCount.\n\n");
    return -1;
  }
  if (h.infoSize < kMinInfoBytes) return -1;
  if (!compressionRead(h.compression, bits)) {
    out.refusalNote = compressionNote(h.compression, bits);
    return -1;
  }
  const BmpRows rows{h.height < 0 ? -int64_t{h.height} : int64_t{h.height}, h.height < 0};
  out.width = h.width;  // the refusal below may name the size
  out.height = static_cast<int32_t>(std::min<int64_t>(rows.count, INT32_MAX));
  if (!imageSizeAllowed(h.width, rows.count, maxPixels, maxSide)) return -1;
  const bool runLength = h.compression != 0;
  if (runLength && rows.topDown) return -1;
  // Pixel data that would start inside the headers or the colour table are
  // refused rather than read from there (the table would show as rows).
  const uint64_t headersEnd = kFileHeaderBytes + uint64_t{h.infoSize} + 4 * uint64_t{colorTableEntries(h)};
  if (h.dataOffset < headersEnd) {
    out.refusalNote = "its pixel data offset " + std::to_string(h.dataOffset) + " points inside its headers" +
                      (bits == 24 ? "" : " and colour table") + ", which take its first " +
                      std::to_string(headersEnd) + " bytes";
    return -1;
  }
  // Width and height are within maxPixels, so this stays far from wrapping.
  const uint64_t stride = rowStride(static_cast<uint64_t>(h.width), bits);

  out.pixels.assign(static_cast<size_t>(static_cast<uint64_t>(h.width) * static_cast<uint64_t>(rows.count)), 0);
  bool tableComplete = true;
  const ColorTable colors = bits == 24 ? ColorTable{} : readColorTable(bytes, h, tableComplete);

  bool pixelsComplete = true;
  if (runLength) {
    pixelsComplete = readRunLength(bytes, h, bits, colors, out);
  } else if (bits == 24) {
    pixelsComplete = readRows(bytes, h, rows, stride, out, [](ByteReader& row, uint32_t* dst, uint64_t width) {
      for (uint64_t x = 0; x < width; ++x) {
        uint32_t blue = row.u8(), green = row.u8(), red = row.u8();
        dst[x] = packRgb(red, green, blue);
      }
    });
  } else {
    const auto indexRow = [&colors, bits](ByteReader& row, uint32_t* dst, uint64_t width) {
      const int perByte = 8 / bits;
      const uint8_t mask = static_cast<uint8_t>((1 << bits) - 1);
      uint8_t byte = 0;
      for (uint64_t x = 0; x < width; ++x) {
        int slot = static_cast<int>(x % perByte);
        if (slot == 0) byte = row.u8();
        dst[x] = colors[(byte >> (8 - bits * (slot + 1))) & mask];
      }
    };
    pixelsComplete = readRows(bytes, h, rows, stride, out, indexRow);
  }
  out.dataEndEarly = !tableComplete || !pixelsComplete;
  return 0;
}
