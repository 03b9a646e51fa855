#pragma once
// Reads the first image of a GIF file from memory as colour indices.
//
// get_size gives the logical screen's width and height, from which the caller
// sizes the index buffer (width x height bytes, rows of the screen's width);
// read_gif then sets the screen's part of that buffer to index 0 and writes
// the image's indices in picture order (interlaced rows too), each image row
// at its place on the screen (the image's left and top position), and fills
// the colour table from the global table and then the local one, which
// replaces it. A table of 2^(n+1) entries (n its size
// field) fills that many entries; the others, and every entry of a file with
// no table, are 0. Versions 87a and 89a read alike; extensions are skipped.
//
// Input is untrusted: nothing is read outside `bytes`; what of the image falls
// outside the screen or past the buffer's end is decoded and dropped, and a
// buffer larger than the screen keeps its bytes past the screen's;
// LZW codes that name no string yet are read as the format's KwKwK case with
// an empty previous string (index 0), so no string ever refers to an entry that
// is not defined; a data sub-block cut short by the end of the file gives the
// bytes it holds; output past the end of the image data is index 0. When the
// image data end before the picture is whole, *dataEndEarly (when given) is
// set.
//
// get_size returns 0, -11 (the first 6 bytes cannot be read), -12 (they do not
// start with "GIF") or -13 (the logical screen descriptor cannot be read, or
// its width x height exceeds maxPixels; width and height then hold that
// size, so that the refusal can name it). read_gif returns 0, -4, -5, -6 (the
// same three checks), -7 (the trailer or the end of the file comes before an
// image descriptor), -8 (the image descriptor cannot be read), -9 (minimum
// code size outside 1..11 or unreadable) or -10 (the LZW tables cannot be
// allocated). A minimum code size of 1 reads by the general rule, as giftopnm
// and ImageMagick read it: clear code 2, end code 3, first codes of 2 bits.
// On a refusal *refusalNote (when given) says why, for the loader to show
// ("its image's LZW minimum code size is 12; sizes 1 to 11 are read"), except
// for a screen over maxPixels, which its size says. Neither throws nor keeps
// state between calls.
#include <cstdint>
#include <span>
#include <string>

#include "layers/images/DecodedImage.h"

int get_size(std::span<const uint8_t> bytes, int& width, int& height, uint64_t maxPixels = kMaxImagePixels,
             std::string* refusalNote = nullptr);
int read_gif(std::span<const uint8_t> bytes, std::span<uint8_t> indices, ColorTable& colors,
             bool* dataEndEarly = nullptr, std::string* refusalNote = nullptr);
