#pragma once
// Helpers of the image decoder tests: a PNM reader for the output of the
// Debian image tools (run with support/TestSupport.h's runShell), hand-made
// GIF files and JPEG headers (the byte builder and the PCX writer are in
// support/ImageFiles.h).
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "layers/images/DecodedImage.h"
#include "support/ImageFiles.h"
#include "support/TestSupport.h"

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
// A GIF89a of one width x height image on a screen of its size, with a global
// table of the first 2^tableBits colours, its indices LZW-coded from the
// given minimum code size (1 to 11): a clear code first, no further clear,
// the code size growing as the decoders' table does, the end code last,
// sub-blocks of 255 bytes.
Bytes gifFile(int width, int height, std::span<const uint8_t> indices, const ColorTable& colors, int tableBits,
              int minCodeSize);
// A baseline JPEG up to its frame header (one quantization table of 1s, no
// scan): the header reader stops at it.
Bytes jpegFrameOnly(int height, int width, int components);
// The same with a DC and an AC Huffman table and a scan of every component
// whose data end at once: the header reads, the data decode as a flat picture.
// The frame's height is at bytes 76-77 and its width at 78-79.
Bytes jpegWithScan(int height, int width, int components);
// A BMP with `tableEntries` colours (index i: red i*16, green 255 - i, blue 7,
// unused byte 0xAB) and the given pixel data right after the table. An info
// header longer than 40 bytes (V4: 108, V5: 124, OS/2 2.x: 64) carries on with
// bytes 0x5A, which read as colours would show.
Bytes bmpFile(int width, int height, int bits, uint32_t compression, int tableEntries,
              const std::vector<uint8_t>& data, uint32_t infoSize = 40, uint32_t colorsUsed = 0);
// The colour of index i in bmpFile's table.
uint32_t bmpTableColor(int i);
// The file with the little-endian 32-bit field at `at` set to `value`.
Bytes withU32At(Bytes file, size_t at, uint32_t value);
