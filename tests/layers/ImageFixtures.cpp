#include "layers/ImageFixtures.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

Bytes& Bytes::u8(std::initializer_list<int> values) {
  for (int v : values) data.push_back(static_cast<uint8_t>(v));
  return *this;
}
Bytes& Bytes::u16(int value) { return u8({value & 0xFF, (value >> 8) & 0xFF}); }
Bytes& Bytes::u32(uint32_t value) {
  u16(static_cast<int>(value & 0xFFFF));
  return u16(static_cast<int>(value >> 16));
}
Bytes& Bytes::text(const std::string& characters) {
  data.insert(data.end(), characters.begin(), characters.end());
  return *this;
}
Bytes& Bytes::fill(size_t count, uint8_t value) {
  data.insert(data.end(), count, value);
  return *this;
}
Bytes& Bytes::append(std::span<const uint8_t> more) {
  data.insert(data.end(), more.begin(), more.end());
  return *this;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool toolExists(const std::string& tool) { return runShell("command -v " + tool + " >/dev/null"); }

bool runShell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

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

std::string corpusDir() { return std::string(DEMOPLAYER_SOURCE_DIR) + "/tests/fuzz/corpus"; }
