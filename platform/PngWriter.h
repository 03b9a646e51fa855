#pragma once
// Writes 0x00RRGGBB pixels as an 8-bit RGB PNG; false when the file cannot be written.
#include <cstdint>
#include <string>

bool writePngRgb(const std::string& path, const uint32_t* pixels, int width, int height);
