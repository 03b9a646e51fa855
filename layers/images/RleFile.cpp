/*
 * Parses the sprite and the palette out of a byte span through separate entry points, both of
 * which check the magic first. The sprite path reads the size fields, steps over the palette,
 * takes the packed bytes and walks each line's tokens before it writes any result, so a refused
 * file leaves the caller's sprite as it was.
 */
#include "layers/images/RleFile.h"

#include "layers/images/ByteReader.h"

namespace {
// Reads the magic; false when it is not there.
bool readMagic(ByteReader& in) { return in.remaining() >= 4 && in.u32le() == kRleMagic; }

// True when the tokens from `at` cover exactly `width` pixels inside `packed`.
bool lineValid(std::span<const uint8_t> packed, uint64_t at, uint64_t width) {
  uint64_t covered = 0;
  while (covered < width) {
    // `at` never passes packed.size(): the caller checks the first offset and each step below
    // stays within the rest, so this unsigned subtraction cannot wrap.
    if (packed.size() - at < 2) return false;
    // The cast gives the count its sign: bytes FC FF make 0xFFFC, read as -4, a run of four
    // pixels.
    int count = static_cast<int16_t>(packed[at] | packed[at + 1] << 8);
    at += 2;
    uint64_t pixels, bodyBytes;
    if (count < 0) {
      pixels = static_cast<uint64_t>(-count);
      bodyBytes = 2;
    } else if (count == 0) {
      return false;
    } else if (count <= 1024) {
      pixels = static_cast<uint64_t>(count);
      bodyBytes = 1 + pixels;
    } else {
      pixels = static_cast<uint64_t>(count - 1024);
      bodyBytes = 2 * pixels;
    }
    if (bodyBytes > packed.size() - at || pixels > width - covered) return false;
    at += bodyBytes;
    covered += pixels;
  }
  return true;
}
}  // namespace

bool rlePackedDataValid(std::span<const uint8_t> packed, int width, int height) {
  if (width < 1 || height < 1) return false;
  const uint64_t lineTable = 4 * static_cast<uint64_t>(height);
  if (lineTable > packed.size()) return false;
  ByteReader offsets(packed);
  for (int y = 0; y < height; ++y) {
    // Offsets may come in any order, and lines may share tokens.
    uint64_t at = offsets.u32le();
    if (at < lineTable || at >= packed.size() || !lineValid(packed, at, static_cast<uint64_t>(width))) return false;
  }
  return true;
}

int readRleFile(std::span<const uint8_t> bytes, RleSprite& out, uint64_t maxPixels) {
  ByteReader in(bytes);
  if (!readMagic(in)) return kRleBadMagic;
  uint32_t packedSize = in.u32le();
  int32_t width = static_cast<int32_t>(in.u32le());
  int32_t height = static_cast<int32_t>(in.u32le());
  if (in.failed() || !imageSizeAllowed(width, height, maxPixels)) return kRleBadData;
  in.skip(kRlePaletteBytes);
  std::span<const uint8_t> packed = in.take(packedSize);
  if (in.failed() || !rlePackedDataValid(packed, width, height)) return kRleBadData;
  out.width = width;
  out.height = height;
  out.packed.assign(packed.begin(), packed.end());
  return 0;
}

int readRlePalette(std::span<const uint8_t> bytes, ColorTable& palette) {
  ByteReader in(bytes);
  if (!readMagic(in)) return kRleBadMagic;
  // Steps over the packed size, width and height unexamined, so a palette can be read even where
  // readRleFile refuses the sprite.
  in.skip(12);
  if (in.remaining() < kRlePaletteBytes) return kRleBadData;
  for (uint32_t& entry : palette) entry = in.u32le();
  return 0;
}
