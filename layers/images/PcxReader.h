#pragma once
// Reads an 8-bit run-length PCX picture from memory into colour indices and
// its 256-colour table.
//
// Accepted: manufacturer 10, version 5, a non-zero encoding, 8 bits per pixel.
// Width and height come from xmin..xmax and ymin..ymax. Each row of the data is
// bytes-per-line times planes bytes long when that covers the width (as the
// format writes odd widths, padded to even), otherwise exactly the width; the
// first `width` bytes of each row are the picture. After the data: one byte
// (not examined) and 256 red, green, blue triples.
//
// Input is untrusted: nothing is read outside `bytes`; width x height is
// computed in 64 bits and checked against `maxPixels` before allocating;
// decoding stops at the end of the data (pixels not reached stay 0, a run byte
// with no value byte after it ends the data) and at the end of the picture
// (a run that overshoots is cut). A palette cut short leaves its missing
// colours 0.
//
// Returns 0, or -1 when the header does not match, the size is below 1 or over
// the cap, or the file is shorter than its header. Never throws, keeps no state.
#include <cstdint>
#include <span>
#include <vector>

#include "layers/images/DecodedImage.h"

struct PcxImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height indices, rows top to bottom, no padding
  ColorTable palette{};
};

int readPcx(std::span<const uint8_t> bytes, PcxImage& out, uint64_t maxPixels = kMaxImagePixels);
