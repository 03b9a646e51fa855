#pragma once
// Reads a BMP picture from memory into 32-bit pixels 0x00RRGGBB.
//
// Accepted: type "BM" or "BA"; the 40-byte info header layout; bottom-up rows
// (positive height); 24 bits (any compression field), 8 and 4 bits with the
// colour table (uncompressed, or BI_RLE8 / BI_RLE4 when the compression field
// is not 0), 1 bit (any compression field). The colour table is read right
// after the 54 header bytes, 2, 16 or 256 entries of blue, green, red, unused.
// Uncompressed rows are `stride` bytes apart, stride = (file size field -
// pixel data offset) / height.
//
// Input is untrusted: nothing is read outside `bytes` (pixel data cut short
// read as 0); a file shorter than the 54 header bytes, a width or height
// below 1, width x height above `maxPixels`, a
// pixel data offset past the file size field, or a stride shorter than one row
// is refused before allocating. Run-length data end at the end of the file,
// at the end-of-picture escape or once the rows run past the top; pixels
// outside the picture are not written (they stay 0).
//
// Returns 0, or -1 for any refusal; an unknown type writes "\n\nError :
// Unsupported file format." and "\n\nFile : <fileName>\n\n", an unknown bit
// count "\nError : Unsupported biBitCount.\n\n", to the standard output.
// Never throws, keeps no state.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layers/images/DecodedImage.h"

struct BmpImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height, rows top to bottom, 0x00RRGGBB
};

int readBmp(std::span<const uint8_t> bytes, const std::string& fileName, BmpImage& out,
            uint64_t maxPixels = kMaxImagePixels);
