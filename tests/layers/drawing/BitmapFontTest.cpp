#include "layers/drawing/BitmapFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

namespace {
constexpr int kGlyphSide = 16;
constexpr uint32_t kBackground = 0xDEAD;

// A 16-pixel-wide sheet of 36 glyphs; every pixel of glyph g holds 0x100 + g.
struct Sheet {
  Sheet() : pixels(static_cast<size_t>(kGlyphSide) * kGlyphSide * 36), layer(pixels.data(), kGlyphSide, kGlyphSide * 36) {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x100u + static_cast<uint32_t>(i / (kGlyphSide * kGlyphSide));
  }
  std::vector<uint32_t> pixels;
  Layer32bpp layer;
};

struct Screen {
  Screen() : pixels(320 * 200, kBackground), layer(pixels.data(), 320, 200) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * 320 + x]; }
  std::vector<uint32_t> pixels;
  Layer32bpp layer;
};

// x such that the first glyph's left column is 1: (x + 1) * 160 - 8 = 0.5, so
// the ceilings of the following positions are 12 pixels apart, clear of
// round-off.
constexpr float kFirstColumnAtOne = -0.946875f;

// The glyph drawn in the middle of character n's place, or -1 for none.
int glyphAtCharacter(const Screen& screen, int n) {
  uint32_t p = screen.at(1 + 12 * n + 6, 100);
  return p == kBackground ? -1 : static_cast<int>(p - 0x100);
}

BitmapFont fontOver(const Sheet& sheet) {
  BitmapFont font;
  font.image = &sheet.layer;
  font.x = kFirstColumnAtOne;
  font.y = 0.0f;
  font.spacing = 8.0f;
  return font;
}
}  // namespace

TEST(BitmapFont, CharactersWithoutACellDrawNothing) {
  BitmapFont font;
  struct Case {
    char c;
    int glyph;
  } cases[] = {
      {'A', 0},   {'Z', 25},  {'0', 26},  {'9', 35},   {'.', 24},   {'!', 11},  {' ', -1},
      {'_', -1},  {'a', -1},  {'z', -1},  {':', -1},   {'@', -1},   {'\n', -1}, {'\x16', -1},
      {'\0', -1}, {'\x7F', -1}, {'\x80', -1}, {'\xC8', -1}, {'\xFF', -1},
  };
  for (const Case& c : cases) EXPECT_EQ(font.glyphOf(c.c), c.glyph) << static_cast<int>(static_cast<unsigned char>(c.c));
  font.glyphCount = 26;
  EXPECT_EQ(font.glyphOf('0'), -1);  // a sheet of letters only has no digit cells
  EXPECT_EQ(font.glyphOf('Z'), 25);
}

TEST(BitmapFont, GlyphsAdvanceByHalfTheirWidthPlusSpacing) {
  struct Case {
    std::string text;
    std::vector<int> glyphs;  // per character place
  } cases[] = {
      {"42 FPS", {30, 28, -1, 5, 15, 18}},
      {"A B", {0, -1, 1}},
      {"hello world", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"A\x01\xE9Z", {0, -1, -1, 25}},
  };
  for (const Case& c : cases) {
    Sheet sheet;
    Screen screen;
    fontOver(sheet).drawString(screen.layer, Window(screen.layer), c.text);
    for (size_t n = 0; n < c.glyphs.size(); ++n)
      EXPECT_EQ(glyphAtCharacter(screen, static_cast<int>(n)), c.glyphs[n]) << c.text << " character " << n;
  }
}

TEST(BitmapFont, LaterGlyphsCoverTheEarlierOnesByFourPixels) {
  Sheet sheet;
  Screen screen;
  fontOver(sheet).drawString(screen.layer, Window(screen.layer), "AB");
  // A covers columns 1..16 and B 13..28, rows 92..107 (centred on y 0).
  EXPECT_EQ(screen.at(0, 100), kBackground);
  EXPECT_EQ(screen.at(1, 92), 0x100u);
  EXPECT_EQ(screen.at(12, 107), 0x100u);
  EXPECT_EQ(screen.at(13, 100), 0x101u);
  EXPECT_EQ(screen.at(28, 100), 0x101u);
  EXPECT_EQ(screen.at(29, 100), kBackground);
  EXPECT_EQ(screen.at(5, 91), kBackground);
  EXPECT_EQ(screen.at(5, 108), kBackground);
}

TEST(BitmapFont, GlyphsTakeTheSpriteScaleAndRender) {
  Sheet sheet;
  Screen screen;
  BitmapFont font = fontOver(sheet);
  font.scaleX = font.scaleY = 2.0f;
  font.render = 0;  // keep: nothing changes
  font.drawString(screen.layer, Window(screen.layer), "AB");
  EXPECT_EQ(screen.pixels, std::vector<uint32_t>(320 * 200, kBackground));
  font.render = 32;
  font.drawString(screen.layer, Window(screen.layer), "A");
  // 32 x 32 pixels centred on the same point: columns ceil(8.5 - 16) = -7 .. 24, rows 84 .. 115.
  EXPECT_EQ(screen.at(0, 84), 0x100u);
  EXPECT_EQ(screen.at(24, 115), 0x100u);
  EXPECT_EQ(screen.at(25, 100), kBackground);
  EXPECT_EQ(screen.at(10, 83), kBackground);
}
