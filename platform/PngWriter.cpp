/*
 * Streams the pixels through libpng one converted row at a time, with callbacks that append the
 * output to the caller's vector. An error while writing jumps back to one cleanup point, which
 * returns false.
 */
#include "platform/PngWriter.h"

#include <png.h>

namespace {
void appendBytes(png_structp png, png_bytep bytes, png_size_t count) {
  auto* file = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  file->insert(file->end(), bytes, bytes + count);
}
void flushNothing(png_structp) {}
}  // namespace

bool encodePngWithLibpng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& file) {
  file.clear();
  if (width <= 0 || height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // Built before setjmp, so an error's jump back finds it alive and the return there frees it.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // Zero on the first pass; a libpng error lands here again with nonzero, and `file` may then hold
  // part of a PNG.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &file, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // 0x00112233 becomes the bytes 0x11, 0x22, 0x33.
      row[x * 3 + 0] = static_cast<uint8_t>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
