/*
 * Builds test files in memory by appending to one growing byte vector, and moves whole files
 * between memory and disk. Every append returns the builder, so fields chain in the order they lie
 * in the file. A PCX picture is a 128-byte header, then pixel bytes passed one by one through the
 * run escape, then, for the 8-bit kind, its colours.
 */
#include "support/ImageFiles.h"

#include <fstream>
#include <iterator>

Bytes& Bytes::u8(std::initializer_list<int> values) {
  for (int v : values) data.push_back(static_cast<uint8_t>(v));
  return *this;
}
// Bits above the low 16 are dropped, so -1 becomes FF FF.
Bytes& Bytes::u16(int value) { return u8({value & 0xFF, (value >> 8) & 0xFF}); }
Bytes& Bytes::u32(uint32_t value) {
  u16(static_cast<int>(value & 0xFFFF));
  return u16(static_cast<int>(value >> 16));
}
Bytes& Bytes::text(const std::string& characters) {
  data.insert(data.end(), characters.begin(), characters.end());
  return *this;
}
Bytes& Bytes::fill(size_t count, uint8_t value) {
  data.insert(data.end(), count, value);
  return *this;
}
Bytes& Bytes::append(std::span<const uint8_t> more) {
  data.insert(data.end(), more.begin(), more.end());
  return *this;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {
// The PCX header of a width x height picture of `planes` planes of
// bytesPerLine bytes each.
Bytes pcxHeader(int width, int height, int planes, int bytesPerLine) {
  Bytes b;
  b.u8({10, 5, 1, 8}).u16(0).u16(0).u16(width - 1).u16(height - 1);
  // The fill counts from the current size, 12 here, so 53 zeros put the plane count at byte 65.
  b.fill(65 - b.size(), 0).u8({planes}).u16(bytesPerLine);
  return b.fill(128 - b.size(), 0);
}

// One data byte: itself, or a run of one when it would read as a run count.
void putPcxByte(Bytes& b, uint8_t value) {
  // 0xC5 is stored as C1 C5, while 0x7F is stored as it is.
  if (value >= 0xC0) b.u8({0xC1});
  b.u8({value});
}
}  // namespace

Bytes pcxFile(int width, int height, std::span<const uint8_t> indices, const ColorTable& colors) {
  Bytes b = pcxHeader(width, height, 1, width);
  for (uint8_t index : indices) putPcxByte(b, index);
  b.u8({0x0C});
  for (uint32_t color : colors) b.u8({static_cast<int>(color >> 16 & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                                      static_cast<int>(color & 0xFF)});
  return b;
}

Bytes pcxThreePlaneFile(int width, int height, std::span<const uint32_t> colours) {
  // Width 3 gives lines of 4 bytes, the last being the zero written after each line below.
  const int bytesPerLine = width + (width & 1);
  Bytes b = pcxHeader(width, height, 3, bytesPerLine);
  for (int y = 0; y < height; ++y)
    for (int shift : {16, 8, 0}) {
      for (int x = 0; x < width; ++x) putPcxByte(b, static_cast<uint8_t>(colours[size_t(y) * width + x] >> shift));
      if (width & 1) b.u8({0});
    }
  return b;
}
