/*
 * Builds packed run-length lines by hand, draws them with SpriteRle into small 32-bit targets and
 * compares the resulting pixels. The token helpers each make the bytes of one token, pack puts the
 * table of line offsets in front of them, and PackedSprite copies the result into a LayerRle.
 * drawRow, or a test itself, then draws that layer with a small palette. The cases cover opacity,
 * clipping, damaged data, lookup tables and long tokens.
 */
#include "layers/drawing/SpriteRle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/LayerRle.h"
#include "layers/surfaces/Window.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Token bytes: the little-endian count, then its bytes.
Bytes token(int count, const Bytes& body) {
  // A negative count ends up in 16-bit two's complement: -2 gives the bytes FE FF, while 1026
  // gives 02 04.
  Bytes out{static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>((count >> 8) & 0xFF)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
// The negated count marks a run, where one alpha and one index stand for n pixels, so the body is
// two bytes whatever n is.
Bytes run(int n, uint8_t alpha, uint8_t index) { return token(-n, {alpha, index}); }
// A positive count marks a literal. Its one alpha serves all the indices, so the count is that of
// the indices and leaves the alpha byte out.
Bytes literal(uint8_t alpha, const Bytes& indices) {
  Bytes body{alpha};
  body.insert(body.end(), indices.begin(), indices.end());
  return token(static_cast<int>(indices.size()), body);
}
// Each pixel brings its own alpha and index, and 1024 is added to the number of pixels: four body
// bytes are two pixels, so the count is 1026.
Bytes pairs(const Bytes& alphaIndex) { return token(1024 + static_cast<int>(alphaIndex.size() / 2), alphaIndex); }

// Packed data: the line-offset table, then each line's tokens.
Bytes pack(const std::vector<std::vector<Bytes>>& lines) {
  // Room for the table comes first, so offsets count from the start of the buffer: the first line
  // of three starts at 12.
  Bytes data(4 * lines.size());
  for (size_t y = 0; y < lines.size(); ++y) {
    const uint32_t offset = static_cast<uint32_t>(data.size());
    std::memcpy(data.data() + 4 * y, &offset, 4);
    for (const Bytes& t : lines[y]) data.insert(data.end(), t.begin(), t.end());
  }
  return data;
}

// A LayerRle holding `data`.
struct PackedSprite {
  // The byte count goes in separately because it does not follow from w and h, so shortened data
  // keeps its short length.
  PackedSprite(int w, int h, const Bytes& data) : layer(w, h, static_cast<int>(data.size())) {
    std::memcpy(layer.pixels, data.data(), data.size());
  }
  LayerRle layer;
};

constexpr uint32_t kWhite = 0x00FFFFFF;

struct Palette256 {
  // Only indices 1 to 3 get colours, and the tests put no other index into their tokens.
  Palette256() {
    entries[1].set(kWhite);
    entries[2].set(0x00102030u);
    entries[3].set(0x00405060u);
  }
  Color32 entries[256];
};

// One line of `w` pixels drawn at pixel (x, 0) of a w-wide row of `background`.
std::vector<uint32_t> drawRow(const Bytes& data, int w, int x, float opacity, int targetWidth,
                              uint32_t background = 0) {
  PackedSprite sprite(w, 1, data);
  Palette256 palette;
  // The target may be narrower than the sprite, which lets a test cut the line at the right as
  // well as at the left.
  std::vector<uint32_t> row(targetWidth, background);
  Layer32bpp target(row.data(), targetWidth, 1);
  SpriteRle rle(sprite.layer, palette.entries);
  rle.posX = x;
  rle.opacity = opacity;
  rle.draw(target, Window(target));
  return row;
}
}  // namespace

TEST(SpriteRle, TokensDrawAtTheirLevels) {
  // run of 2, literal of 2, pairs (255, 1) and (128, 1), all index 1 (white) over black.
  const Bytes line = pack({{run(2, 255, 1), literal(255, {1, 1}), pairs({255, 1, 128, 1})}});
  struct Case {
    float opacity;
    std::vector<uint32_t> expected;
  } cases[] = {
      // Runs and literals at level 31 are copies; pairs blend, level 31 included (white * 31/32 = 0xF8).
      {1.0f, {kWhite, kWhite, kWhite, kWhite, 0xF8F8F8, 0x7F7F7F}},
      {2.0f, {kWhite, kWhite, kWhite, kWhite, 0xF8F8F8, 0xF8F8F8}},   // levels stop at 31
      {0.5f, {0x787878, 0x787878, 0x787878, 0x787878, 0x787878, 0x3F3F3F}},  // 255 -> level 15, 128 -> 8
      {-1.0f, {0, 0, 0, 0, 0, 0}},
      {0.0f, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(drawRow(line, 6, 0, c.opacity, 6), c.expected) << "opacity " << c.opacity;
}

TEST(SpriteRle, LowAlphaAtHalfOpacityDrawsNothing) {
  // Alpha 15 halved is too small to reach level 1. The second run must still start at column 2, so
  // a run that shows nothing has to advance all the same.
  const Bytes line = pack({{run(2, 15, 1), run(2, 255, 1)}});
  EXPECT_EQ(drawRow(line, 4, 0, 0.5f, 4), (std::vector<uint32_t>{0, 0, 0x787878, 0x787878}));
}

TEST(SpriteRle, ClippedTokensAreDrawnFromTheBoundary) {
  // indices 2 2 2 2 2 | 1 3 1 | 3 3: a run straddles the left edge, a literal the right one.
  const Bytes line = pack({{run(5, 255, 2), literal(255, {1, 3, 1}), pairs({255, 3, 255, 3})}});
  const uint32_t c1 = kWhite, c2 = 0x00102030, c3 = 0x00405060;
  // At x = -6 the first visible source column is 6: past the run of 5 and one index into the
  // literal, so the row opens with c3.
  struct Case {
    int x;
    int targetWidth;
    std::vector<uint32_t> expected;
  } cases[] = {
      {-3, 6, {c2, c2, c1, c3, c1, 0x3E4E5D}},  // source from column 3; the pair is 31/32 of c3
      {-6, 4, {c3, c1, 0x3E4E5D, 0x3E4E5D}},    // the run stepped over whole, the literal cut at its start
      {2, 6, {0, 0, c2, c2, c2, c2}},           // cut at the right inside the run
      {4, 6, {0, 0, 0, 0, c2, c2}},
      {-10, 6, {0, 0, 0, 0, 0, 0}},             // wholly left
  };
  for (const Case& c : cases) EXPECT_EQ(drawRow(line, 10, c.x, 1.0f, c.targetWidth), c.expected) << c.x;
}

TEST(SpriteRle, RowsFollowTheLineOffsetsFromTheFirstVisibleRow) {
  const Bytes data = pack({{run(2, 255, 1)}, {run(2, 255, 2)}, {run(2, 255, 3)}});
  PackedSprite sprite(2, 3, data);
  Palette256 palette;
  std::vector<uint32_t> pixels(2 * 2, 7);
  Layer32bpp target(pixels.data(), 2, 2);
  SpriteRle rle(sprite.layer, palette.entries);
  // The table holds 12, 16 and 20. With one row above the target, drawing has to begin with the
  // second entry; the 7s would show a row that was left out.
  rle.posY = -1;
  rle.draw(target, Window(target));
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0x00102030, 0x00102030, 0x00405060, 0x00405060}));
}

TEST(SpriteRle, MalformedDataNeverReadsOutsideThePackedBuffer) {
  Bytes offsetPastEnd = pack({{run(4, 255, 1)}});
  // The buffer is 8 bytes long, and this moves the line's offset from 4 to 240.
  offsetPastEnd[0] = 0xF0;
  Bytes cutToken = pack({{literal(255, {1, 1, 1, 1})}});
  // The count still promises four indices, but only two are left after the alpha byte. The token
  // is then expected to draw nothing, not even those two.
  cutToken.resize(cutToken.size() - 2);
  Bytes zeroCount = pack({{run(1, 255, 1), token(0, {}), run(2, 255, 1)}});
  Bytes hugeOffset = pack({{run(4, 255, 1)}});
  // Changes the top byte of the little-endian offset, giving 0xFF000004, which would be negative
  // in a signed 32-bit integer.
  hugeOffset[3] = 0xFF;
  const Bytes noTable = {1, 0};
  struct Case {
    const char* what;
    Bytes data;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"offset past the end", offsetPastEnd, {9, 9, 9, 9}},
      {"token cut short", cutToken, {9, 9, 9, 9}},
      {"count of 0 ends the line", zeroCount, {kWhite, 9, 9, 9}},
      {"offset near 2^32", hugeOffset, {9, 9, 9, 9}},
      {"data shorter than its offset table", noTable, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) EXPECT_EQ(drawRow(c.data, 4, 0, 1.0f, 4, 9), c.expected) << c.what;
}

TEST(SpriteRle, DrawBlendLooksUpEachColourFirst) {
  // table[d * 256 + x] = 255 - x: every channel of the colour inverted, then drawn at its level.
  std::vector<uint8_t> bytes(65536);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(255 - (i & 0xFF));
  Layer8bpp table(bytes.data(), 256, 256);
  // Shares the bytes of the full table, so the shape alone can make the draw refuse it.
  Layer8bpp notATable(bytes.data(), 256, 128);
  const Bytes line = pack({{run(1, 255, 2), literal(255, {2}), pairs({255, 2}), run(1, 128, 2)}});
  PackedSprite sprite(4, 1, line);
  Palette256 palette;
  for (const Layer8bpp* lut : {&table, &notATable}) {
    std::vector<uint32_t> row(4, 0);
    Layer32bpp target(row.data(), 4, 1);
    SpriteRle rle(sprite.layer, palette.entries);
    rle.drawBlend(target, *lut, Window(target));
    const uint32_t inverted = 0x00EFDFCF;  // 0x102030 inverted per channel
    if (lut == &table)
      EXPECT_EQ(row, (std::vector<uint32_t>{inverted, inverted, 0x00E8D9C9, 0x776F67}));
    else
      EXPECT_EQ(row, std::vector<uint32_t>(4, 0));
  }
}

TEST(SpriteRle, LongRunsAndLiteralsAreDrawnWhole) {
  // Lengths 20, 18 and 17 each go a little past 16, so a draw that works in blocks must also
  // finish the odd pixels. Together they fill the 55 columns.
  const Bytes line = pack({{run(20, 255, 1), literal(255, Bytes(18, 2)), run(17, 128, 1)}});
  std::vector<uint32_t> expected(20, kWhite);
  expected.insert(expected.end(), 18, 0x00102030u);
  expected.insert(expected.end(), 17, 0x7F7F7Fu);
  EXPECT_EQ(drawRow(line, 55, 0, 1.0f, 55), expected);
}
