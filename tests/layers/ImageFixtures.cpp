#include "layers/ImageFixtures.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

bool toolExists(const std::string& tool) { return runShell("command -v " + tool + " >/dev/null"); }

// The whole command's messages are dropped, not only its last step's: a
// list such as "ppmtogif ... && giftopnm ..." otherwise lets the first tool's
// progress lines reach the test output.
bool runShell(const std::string& command) {
  return std::system(("{ " + command + "\n} 2>/dev/null").c_str()) == 0;
}

RgbPicture readPnm(std::span<const uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  RgbPicture picture;
  size_t start = static_cast<size_t>(in.tellg());
  if (channels == 0 || maxval != 255 || start + size_t(width) * height * channels > bytes.size()) return picture;
  picture.width = width;
  picture.height = height;
  const uint8_t* p = bytes.data() + start;
  for (int i = 0; i < width * height; ++i, p += channels)
    picture.pixels.push_back(channels == 3 ? packRgb(p[0], p[1], p[2]) : packRgb(p[0], p[0], p[0]));
  return picture;
}

std::string makePpm(int width, int height, int colours) {
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Blocks, stripes and a diagonal, so runs and single pixels both occur.
      uint32_t c = static_cast<uint32_t>((x / 3 + y * 7 + (x * y) % 5) % colours);
      uint32_t seed = c * 2654435761u + 12345u;
      out += static_cast<char>(seed >> 24);
      out += static_cast<char>(seed >> 16);
      out += static_cast<char>(seed >> 8);
    }
  return out;
}

std::vector<uint32_t> colorsOf(std::span<const uint8_t> indices, const ColorTable& colors) {
  std::vector<uint32_t> out;
  out.reserve(indices.size());
  for (uint8_t index : indices) out.push_back(colors[index]);
  return out;
}

Bytes jpegFrameOnly(int height, int width, int components) {
  Bytes b;
  b.u8({0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0}).fill(64, 1);
  b.u8({0xFF, 0xC0, 0, 8 + 3 * components, 8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, components});
  for (int i = 0; i < components; ++i) b.u8({i + 1, 0x11, 0});
  return b;
}

Bytes jpegWithScan(int height, int width, int components) {
  Bytes b = jpegFrameOnly(height, width, components);
  b.u8({0xFF, 0xC4, 0, 20, 0x00, 0, 1}).fill(15, 0).u8({0});  // DC table: one code of length 2
  b.u8({0xFF, 0xC4, 0, 20, 0x10, 0, 1}).fill(15, 0).u8({0});  // AC table: end of block only
  b.u8({0xFF, 0xDA, 0, 6 + 2 * components, components});
  for (int i = 0; i < components; ++i) b.u8({i + 1, 0x00});
  return b.u8({0, 63, 0, 0x00, 0xFF, 0xD9});
}

