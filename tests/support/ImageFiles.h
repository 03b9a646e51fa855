#pragma once
// Hand-made files for tests of every folder: a little-endian byte builder,
// file reading and writing, and PCX pictures (textures, palettes,
// patterns and maps that effect tests load by name).
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "layers/images/DecodedImage.h"

// Little-endian byte builder for hand-made files.
class Bytes {
 public:
  Bytes& u8(std::initializer_list<int> values);
  Bytes& u16(int value);
  Bytes& u32(uint32_t value);
  Bytes& text(const std::string& characters);
  Bytes& fill(size_t count, uint8_t value);
  Bytes& append(std::span<const uint8_t> more);
  size_t size() const { return data.size(); }
  operator std::span<const uint8_t>() const { return data; }

  std::vector<uint8_t> data;
};

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, std::span<const uint8_t> bytes);

// An 8-bit PCX of the indices (each written as one byte, or as a run of one
// when it would read as a run count) and the colours.
Bytes pcxFile(int width, int height, std::span<const uint8_t> indices, const ColorTable& colors);
// A 24-bit PCX of three planes: each row a red, a green and a blue line of the
// colours' bytes, padded to an even length, with no colour table.
Bytes pcxThreePlaneFile(int width, int height, std::span<const uint32_t> colours);
