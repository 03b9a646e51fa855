#pragma once
// Reads a BMP picture from memory into 32-bit pixels 0x00RRGGBB.
//
// Accepted: type "BM" or "BA"; an info header of 40 bytes or longer (the V4
// and V5 headers of 108 and 124 bytes), whose first 40 bytes give the fields
// read here; bottom-up rows (positive height) and, uncompressed, top-down
// rows (negative height); 1 and 24 bits uncompressed (compression field 0),
// 8 and 4 bits with the colour table, uncompressed or run-length encoded
// (field 1, BI_RLE8, at 8 bits only; field 2, BI_RLE4, at 4 bits only). Any
// other compression field at a depth is refused. The colour table is read
// right after the info header (from byte 14 + its size): the header's
// colours-used count of entries when that is 1 to 2^bits, else 2, 16 or 256,
// each blue, green, red, unused; the entries not in the file stay 0.
// Uncompressed rows start at the pixel data offset and lie ((width x bits
// per pixel + 31) / 32) x 4 bytes apart, as the format defines; the file size
// field is not used (bytes after the rows, such as a colour profile, or a
// field of 0 change nothing).
//
// Input is untrusted: nothing is read outside `bytes` (pixel data cut short
// read as 0, and set `dataEndEarly`, as a colour table cut short does; rows
// the file does not hold are 0); a file shorter than the 54 header bytes, an
// info header shorter than 40 bytes (the 12-byte core header has another
// layout), a width or height of 0, a negative width, width x height above
// `maxPixels`, a side above `maxSide`, a compressed top-down file (the format
// has none) or a pixel data offset inside the headers or the colour table
// (14 + info header size + 4 x table entries) is refused before allocating
// (`width` and `height` then hold the header's size, so that the refusal can
// name it). Run-length data end at the end of the file (which sets
// `dataEndEarly`), at the end-of-picture escape or once the rows run past the
// top; pixels outside the picture are not written (they stay 0).
//
// Returns 0, or -1 for any refusal; an unknown type writes "\n\nError :
// Unsupported file format." and "\n\nFile : <fileName>\n\n", an unknown bit
// count "\nError : Unsupported biBitCount.\n\n", to the standard output. Every
// refusal but one of size sets `refusalNote` to say what the file is and
// what is read instead. The info header's size is checked before the fields
// after it, which the shorter headers lay out otherwise.
// Never throws, keeps no state. Rows are read in bulk, each row's bounds
// checked once; the byte-at-a-time reading stays as the reference path.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layers/images/DecodedImage.h"

struct BmpImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height, rows top to bottom, 0x00RRGGBB
  bool dataEndEarly = false;     // the pixel data or the colour table stop before their end
  // Why the file was refused, when that is more than its size: "its header
  // is the 12-byte OS/2 1.x form; ...", "its compression method 3 is not
  // read: ...", "its pixel data offset 54 points inside its headers ...";
  // empty otherwise.
  std::string refusalNote;
};

int readBmp(std::span<const uint8_t> bytes, const std::string& fileName, BmpImage& out,
            uint64_t maxPixels = kMaxImagePixels, int64_t maxSide = kAnyImageSide);

// readBmp in two steps, for a caller that decodes into its own buffer:
// readBmpHeader makes every check of readBmp (with its messages and notes)
// and sets `width` and `height`; readBmpPixels then decodes the picture into
// `pixels` (width x height words, whatever they held: every one is written)
// and sets `dataEndEarly`. readBmpPixels returns false, writing nothing, when
// the headers are refused or `pixels` is too small.
int readBmpHeader(std::span<const uint8_t> bytes, const std::string& fileName, BmpImage& out,
                  uint64_t maxPixels = kMaxImagePixels, int64_t maxSide = kAnyImageSide);
bool readBmpPixels(std::span<const uint8_t> bytes, BmpImage& out, std::span<uint32_t> pixels);
