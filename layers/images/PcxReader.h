#pragma once
// Reads a run-length PCX picture of 8 bits per plane from memory: one plane
// gives colour indices and the 256-colour table, three planes give colours.
//
// Accepted: manufacturer 10, version 5, a non-zero encoding, 8 bits per pixel,
// one plane (a plane count of 0 reads as one) or three. Width and height come
// from xmin..xmax and ymin..ymax.
// - One plane: each row of the data is bytes-per-line bytes long when that
//   covers the width (as the format writes odd widths, padded to even),
//   otherwise exactly the width; the first `width` bytes of each row are the
//   indices. After the data: one byte (not examined) and 256 red, green, blue
//   triples.
// - Three planes: each row holds a red, a green and a blue line of
//   bytes-per-line bytes (which must cover the width), of which the first
//   `width` bytes are the picture's; there is no colour table.
// A run may carry on from one row into the next.
//
// Input is untrusted: nothing is read outside `bytes`; width x height is
// computed in 64 bits and checked against `maxPixels`, and each side against
// `maxSide`, before allocating;
// decoding stops at the end of the data (pixels not reached stay 0, a run byte
// with no value byte after it ends the data) and at the end of the picture
// (a run that overshoots is cut). A palette cut short leaves its missing
// colours 0. Pixel data or a palette cut short set `dataEndEarly`.
//
// Returns 0, or -1 when the header does not match (other plane counts, three
// planes with lines shorter than the width), the size is below 1 or over the
// cap, or the file is shorter than its header. Every refusal but one of size
// sets `refusalNote` to say why; once the size is read, `width` and `height`
// hold it, refused or not, so that a refusal can name it. Never throws, keeps
// no state.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layers/images/DecodedImage.h"

struct PcxImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t planes = 1;            // 1: `pixels` and `palette` hold the picture; 3: `colours`
  std::vector<uint8_t> pixels;   // one plane: width * height indices, rows top to bottom, no padding
  ColorTable palette{};          // one plane: the file's colours
  std::vector<uint32_t> colours; // three planes: width * height 0x00RRGGBB, rows top to bottom
  bool dataEndEarly = false;     // the pixel data or the palette stop before their end
  // Why the file was refused, when that is more than its size: "1 bit per
  // pixel in 4 planes; 8 bits in one plane and 8 bits in three planes are
  // read", "its version is 3; version 5 is read"; empty otherwise.
  std::string refusalNote;
};

int readPcx(std::span<const uint8_t> bytes, PcxImage& out, uint64_t maxPixels = kMaxImagePixels,
            int64_t maxSide = kAnyImageSide);
