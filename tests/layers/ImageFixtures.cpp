/*
 * Builds PPM, JPEG, GIF and BMP files in memory and turns PNM bytes or colour indices into packed
 * colours for comparison. The GIF writer has its own LZW coder, which must follow a decoder's
 * table growth step by step, because the file does not record when codes widen. The JPEG with a
 * scan extends the header-only one, and bmpTableColor repeats the colour formula of bmpFile, so
 * each pair must change together.
 */
#include "layers/ImageFixtures.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

RgbPicture readPnm(std::span<const uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  // Exactly one whitespace byte ends the header; skipping more would swallow pixels whose value is
  // that of a space or newline.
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
      // The odd multiplier gives each c its own seed, but only the upper 24 bits are written, so
      // two could still share a colour. For c = 0 the seed is 0x3039 and the pixel is 0, 0, 0x30.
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
  // A segment length counts its own two bytes but not the marker: 67 is 2 + 1 + 64.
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


namespace {
// Codes of varying width, lowest bit first, as GIF packs them.
class CodeWriter {
 public:
  // A code may straddle two bytes, and the last byte stays padded with zero bits. Code 4 then code
  // 1, both 3 bits wide, give 4 + 8 = 0x0C.
  void put(int code, int width) {
    for (int bit = 0; bit < width; ++bit, ++bits_) {
      if (bits_ % 8 == 0) bytes.push_back(0);
      bytes.back() |= static_cast<uint8_t>(((code >> bit) & 1) << (bits_ % 8));
    }
  }
  std::vector<uint8_t> bytes;

 private:
  size_t bits_ = 0;
};
}  // namespace

Bytes gifFile(int width, int height, std::span<const uint8_t> indices, const ColorTable& colors, int tableBits,
              int minCodeSize) {
  Bytes b;
  b.text("GIF89a").u16(width).u16(height).u8({0x80 | (tableBits - 1), 0, 0});
  for (int i = 0; i < (1 << tableBits); ++i)
    b.u8({static_cast<int>(colors[i] >> 16 & 0xFF), static_cast<int>(colors[i] >> 8 & 0xFF),
          static_cast<int>(colors[i] & 0xFF)});
  b.u8({','}).u16(0).u16(0).u16(width).u16(height).u8({0, minCodeSize});

  const int clear = 1 << minCodeSize, end = clear + 1;
  // The decoder adds an entry for every code after the first one, and widens
  // its codes once its next free code reaches 2^width (from code size 1 on,
  // whose next free code starts there). A string whose code does not fit the
  // width yet is not taken: its prefix goes out instead, and the entry added
  // then repeats a string the table has.
  int codeWidth = minCodeSize + 1, decoderNext = clear + 2, codesOut = 0, next = clear + 2;
  CodeWriter out;
  // Writes the code at the present width and only then widens. With minimum code size 2 the width
  // starts at 3 and decoderNext at 6; the second data code makes it 7, the third 8, so the fourth
  // is written with 4 bits.
  auto emit = [&](int code) {
    out.put(code, codeWidth);
    if (code == clear || code == end) return;
    if (codesOut++ > 0 && decoderNext < 4096 && ++decoderNext >= (1 << codeWidth) && codeWidth < 12) ++codeWidth;
  };
  std::map<std::pair<int, uint8_t>, int> strings;
  emit(clear);
  int prefix = -1;
  // Each index must be below the clear code, or it would be read as a control or string code.
  for (uint8_t index : indices) {
    if (prefix < 0) {
      prefix = index;
      continue;
    }
    auto known = strings.find({prefix, index});
    if (known != strings.end() && known->second < (1 << codeWidth)) {
      prefix = known->second;
      continue;
    }
    emit(prefix);
    // next advances even when the string is already known and emplace keeps the older code,
    // because the decoder spends a number on the repeated entry too.
    if (next < 4096) strings.emplace(std::pair<int, uint8_t>{prefix, index}, next++);
    prefix = index;
  }
  if (prefix >= 0) emit(prefix);
  emit(end);
  for (size_t at = 0; at < out.bytes.size(); at += 255) {
    const size_t size = std::min<size_t>(255, out.bytes.size() - at);
    b.u8({static_cast<int>(size)}).append(std::span<const uint8_t>(out.bytes).subspan(at, size));
  }
  return b.u8({0, ';'});
}

Bytes bmpFile(int width, int height, int bits, uint32_t compression, int tableEntries,
              const std::vector<uint8_t>& data, uint32_t infoSize, uint32_t colorsUsed) {
  // Pixels start after the 14-byte file header, the info header and the table: 14 + 40 + 8 = 62
  // for two colours. infoSize must be at least 40, or the fill length below wraps around.
  const uint32_t offset = 14 + infoSize + 4 * static_cast<uint32_t>(tableEntries);
  Bytes b;
  b.text("BM").u32(offset + static_cast<uint32_t>(data.size())).u32(0).u32(offset).u32(infoSize);
  b.u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height)).u16(1).u16(bits).u32(compression);
  b.u32(0).u32(0).u32(0).u32(colorsUsed).u32(0).fill(infoSize - 40, 0x5A);
  // Stored blue first. Red wraps after 16 entries, so green is what keeps entries 1 and 17 apart.
  for (int i = 0; i < tableEntries; ++i) b.u8({7, 255 - i, (i * 16) & 0xFF, 0xAB});
  b.append(data);
  return b;
}

uint32_t bmpTableColor(int i) { return packRgb((i * 16) & 0xFF, 255 - i, 7); }

Bytes withU32At(Bytes file, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) file.data.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
  return file;
}
