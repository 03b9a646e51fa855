#pragma once
// A line of text drawn with glyphs cut from one glyph sheet: a Layer32bpp
// whose glyphs are stacked vertically, "A" to "Z" then "0" to "9", each as
// wide as the sheet and sheet height / glyphCount rows tall. Each glyph is a
// Sprite32bpp, so text takes the sprite's placement, scaling, clipping and
// render values.
//
// Characters: " " and "_" draw nothing; "A" to "Z" draw glyphs 0 to 25; any
// other printable ASCII character c draws glyph c - 22 (the digits give 26 to
// 35, "." gives 24) when the sheet has that cell. Characters without a cell
// (lower case, control characters, bytes of 128 and up, and any glyph number
// outside the sheet) draw nothing. Every character, drawn or not, moves the
// next one on by (sheet width + spacing) / target width normalized units.
#include <string_view>

class Layer32bpp;
class Window;

struct BitmapFont {
  const Layer32bpp* image = nullptr;  // borrowed
  int glyphCount = 36;
  int render = 32;
  float x = 0.0f;  // normalized point on which the first character is centred
  float y = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float spacing = 0.0f;  // pixels added to the glyph width in the advance

  void drawString(Layer32bpp& target, const Window& window, std::string_view text) const;

  // The glyph number of `c`, or -1 when it draws nothing.
  int glyphOf(char c) const;
};
