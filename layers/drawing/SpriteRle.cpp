/*
 * Decodes run-length lines directly into the target, without an unpacked copy. Both draws build a
 * table of levels from the opacity and pass decode a painter; decode clips, finds each visible
 * line through the offset table, and drawLine walks its tokens. The walk alone checks data bounds
 * and cuts tokens to the visible columns, so the painters receive spans that already fit.
 */
#include "layers/drawing/SpriteRle.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/FloatConversion.h"
#include "layers/pixels/BulkOps.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/LayerRle.h"
#include "layers/pixels/RenderOps.h"
#include "layers/pixels/RenderSpans.h"

namespace {
constexpr int kFullLevel = 31;
constexpr int kLiteralLimit = 1024;
constexpr int kShortRun = 16;

using LevelTable = std::array<uint8_t, 256>;

// Level of each alpha at this opacity: trunc(alpha * opacity) >> 3, held to
// 0..31 (NaN and negative opacities give 0).
LevelTable levelsFor(float opacity) {
  // At opacity 1, alpha 255 gives 31 and any alpha below 8 gives 0; alpha 128 at opacity 0.5 gives
  // 8. Opacities above 1 saturate at 31, which keeps every entry usable as an index into the
  // operation table.
  LevelTable levels;
  for (int alpha = 0; alpha < 256; ++alpha)
    levels[alpha] = static_cast<uint8_t>(std::clamp(truncToInt(static_cast<float>(alpha) * opacity) >> 3, 0, kFullLevel));
  return levels;
}

// Assembled byte by byte, so the offset needs no alignment and reads the same on any byte order.
uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The 16-bit cast carries the sign: bytes FE FF read as -2, a run of two pixels.
int readCount(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

// The plain draw: palette colours at their level.
struct PlainPainter {
  const Color32* palette;
  const LevelTable& levels;

  void run(uint32_t* dst, int n, uint8_t alpha, uint8_t index) const {
    const int level = levels[alpha];
    const uint32_t color = palette[index].packed();
    if (level == kFullLevel && n <= kShortRun) {
      for (int i = 0; i < n; ++i) dst[i] = color;  // short runs: no call
    } else if (level == kFullLevel) {
      fillSpan(dst, color, n);
    } else if (level != 0) {
      opColorSpan(dst, color, n, level);
    }
  }
  void literal(uint32_t* dst, int n, uint8_t alpha, const uint8_t* indices) const {
    const int level = levels[alpha];
    if (level == kFullLevel && n <= kShortRun) {
      for (int i = 0; i < n; ++i) dst[i] = palette[indices[i]].packed();
    } else if (level != 0) {
      // Level 31 is replaced by the copy operation here, because operation 31 would still blend in
      // some of the target.
      opPaletteSpan(dst, indices, palette, n, level == kFullLevel ? kRenderCopy : level);
    }
  }
  void pairs(uint32_t* dst, int n, const uint8_t* pair) const {
    // Levels differ from pixel to pixel, so each goes through the table without a shortcut for 0
    // or 31.
    for (int i = 0; i < n; ++i, pair += 2) dst[i] = renderOpTable[levels[pair[0]]](palette[pair[1]].packed(), dst[i]);
  }
};

// The blended draw: each colour looked up with the target first.
struct LookupPainter {
  const Color32* palette;
  const LevelTable& levels;
  const uint8_t* table;

  void run(uint32_t* dst, int n, uint8_t alpha, uint8_t index) const {
    const int level = levels[alpha];
    if (level == kFullLevel) lutColorSpan(dst, palette[index].packed(), table, n);
    else if (level != 0) lutColorOpSpan(dst, palette[index].packed(), table, n, level);
  }
  void literal(uint32_t* dst, int n, uint8_t alpha, const uint8_t* indices) const {
    const int level = levels[alpha];
    if (level == kFullLevel) lutPaletteSpan(dst, indices, palette, table, n);
    else if (level != 0) lutPaletteOpSpan(dst, indices, palette, table, n, level);
  }
  void pairs(uint32_t* dst, int n, const uint8_t* pair) const {
    for (int i = 0; i < n; ++i, pair += 2) plotLutOp(dst + i, palette[pair[1]].packed(), table, levels[pair[0]]);
  }
};

// Draws source pixels [skip, skip + count) of the line whose tokens start at
// `offset` into dst (which receives source pixel skip). Stops at a token that
// would leave the data or has a count of 0.
template <class Painter>
void drawLine(const uint8_t* data, size_t size, size_t offset, int skip, int count, uint32_t* dst,
              const Painter& painter) {
  // Columns are counted from the line's start, since tokens left of the visible part must still be
  // read to find where the next one begins.
  const int end = skip + count;
  int x = 0;
  size_t p = offset;
  while (x < end) {
    // The first test guards the second: with p past size, the unsigned subtraction would wrap to a
    // huge value.
    if (p >= size || size - p < 2) return;
    const int n = readCount(data + p);
    p += 2;
    int pixels = 0;
    size_t bytes = 0;
    // Sets the token's pixel count and the bytes after its count word. For example, -5 is 5 pixels
    // in 2 bytes, 5 is 5 pixels in 6 bytes, and 1030 is 6 pixels in 12 bytes.
    if (n < 0) {
      pixels = -n;
      bytes = 2;
    } else if (n == 0) {
      return;
    } else if (n <= kLiteralLimit) {
      pixels = n;
      bytes = 1 + static_cast<size_t>(n);
    } else {
      pixels = n - kLiteralLimit;
      bytes = 2 * static_cast<size_t>(pixels);
    }
    // The whole token must be present, even if only part of it is visible; otherwise none of it is
    // drawn.
    if (size - p < bytes) return;
    // Cuts the token to the visible columns. With skip 10, a 5-pixel token at x = 8 draws columns
    // 10 to 12 at dst, and a literal starts at its third index.
    const int from = std::max(x, skip);
    const int to = std::min(x + pixels, end);
    if (from < to) {
      const uint8_t* token = data + p;
      uint32_t* out = dst + (from - skip);
      const int shown = to - from;
      if (n < 0) painter.run(out, shown, token[0], token[1]);
      else if (n <= kLiteralLimit) painter.literal(out, shown, token[0], token + 1 + (from - x));
      else painter.pairs(out, shown, token + 2 * static_cast<size_t>(from - x));
    }
    x += pixels;
    p += bytes;
  }
}
}  // namespace

// The packed bytes are borrowed, so the layer's buffer must outlive the sprite. A negative size is
// stored as 0, which makes decode draw nothing.
SpriteRle::SpriteRle(const LayerRle& layer, const Color32* palette)
    : Sprite(layer.width, layer.height),
      packed_(layer.pixels),
      packedSize_(layer.packedSize > 0 ? static_cast<size_t>(layer.packedSize) : 0) {
  std::memcpy(palette_, palette, sizeof palette_);
}

template <class Painter>
void SpriteRle::decode(Layer32bpp& target, const Window& window, const Painter& painter) {
  SourceBlock block;
  if (clip(window, target) || !unscaledBlock(block, height)) return;
  const size_t offsetTableBytes = 4 * static_cast<size_t>(height);
  // The complete offset table must be present before any entry is read; the block's rows stay
  // below height, so this one test covers every lookup in the loop.
  if (packedSize_ < offsetTableBytes) return;
  uint32_t* row = firstTargetPixel(target);
  for (int r = 0; r < block.h; ++r, row += target.width) {
    const size_t line = readU32(packed_ + 4 * static_cast<size_t>(block.row + r));
    drawLine(packed_, packedSize_, line, block.column, block.w, row, painter);
  }
}

void SpriteRle::draw(Layer32bpp& target, const Window& window) {
  const LevelTable levels = levelsFor(opacity);
  decode(target, window, PlainPainter{palette_, levels});
}

void SpriteRle::drawBlend(Layer32bpp& target, const Layer8bpp& table, const Window& window) {
  if (!isLookupTable(table)) return;
  // The painter holds only a reference to this local table, so it must not be kept beyond the
  // decode call.
  const LevelTable levels = levelsFor(opacity);
  decode(target, window, LookupPainter{palette_, levels, table.pixels});
}
