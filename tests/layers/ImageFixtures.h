#pragma once
// Helpers of the image decoder tests: byte builders for hand-made files, the
// Debian image tools that write fixtures and decode references, and a PNM
// reader for their output.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "layers/DecodedImage.h"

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

// True when `tool` is on the PATH.
bool toolExists(const std::string& tool);
// Runs a shell command in the working directory (its stderr dropped); true on exit status 0.
bool runShell(const std::string& command);

// A picture as 0x00RRGGBB words, rows top to bottom.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Reads a binary PGM (P5) or PPM (P6) with maxval 255; width 0 when it is not one.
RgbPicture readPnm(std::span<const uint8_t> bytes);
// A binary PPM of a deterministic picture using at most `colours` distinct colours.
std::string makePpm(int width, int height, int colours);
// Indices turned into colours through a table.
std::vector<uint32_t> colorsOf(std::span<const uint8_t> indices, const ColorTable& colors);
// An 8-bit PCX of the indices (each written as one byte, or as a run of one
// when it would read as a run count) and the colours.
Bytes pcxFile(int width, int height, std::span<const uint8_t> indices, const ColorTable& colors);
// A baseline JPEG up to its frame header (one quantization table of 1s, no
// scan): the header reader stops at it.
Bytes jpegFrameOnly(int height, int width, int components);
// The same with a DC and an AC Huffman table and a scan of every component
// whose data end at once: the header reads, the data decode as a flat picture.
// The frame's height is at bytes 76-77 and its width at 78-79.
Bytes jpegWithScan(int height, int width, int components);
