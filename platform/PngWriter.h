#pragma once
// The plain reference of PngEncoder: 0x00RRGGBB pixels as an 8-bit RGB PNG
// through libpng, at zlib level 1 with libpng's adaptive filters, a row at a
// time (how captured frames were once written). The tests hold the files of
// PngEncoder to the pixels this one's decode to; the benchmark measures both.
#include <cstdint>
#include <vector>

// The PNG file in `file`; false when libpng fails or a side is 0.
bool encodePngWithLibpng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& file);
