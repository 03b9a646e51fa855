/*
 * Draws a string by pointing one Sprite32bpp at successive cells of the glyph sheet. Scale and
 * render value are set once, before the loop, because place centres by the current scale. For each
 * character glyphOf picks the cell, then place and draw run in that order.
 */
#include "layers/drawing/BitmapFont.h"

#include <cstddef>

#include "layers/surfaces/Layer32bpp.h"
#include "layers/drawing/Sprite.h"

int BitmapFont::glyphOf(char c) const {
  const unsigned code = static_cast<unsigned char>(c);
  if (code <= ' ' || code == '_' || code >= 127) return -1;
  const int glyph = code >= 'A' && code <= 'Z' ? static_cast<int>(code - 'A') : static_cast<int>(code) - 22;
  return glyph < glyphCount ? glyph : -1;
}

void BitmapFont::drawString(Layer32bpp& target, const Window& window, std::string_view text) const {
  if (!image || glyphCount < 1 || target.width < 1) return;
  const int glyphHeight = image->height / glyphCount;
  if (glyphHeight < 1) return;
  Sprite32bpp sprite(image->pixels, image->width, glyphHeight);
  sprite.scaleX = scaleX;
  sprite.scaleY = scaleY;
  sprite.render = render;
  const float advance = (static_cast<float>(image->width) + spacing) / static_cast<float>(target.width);
  const size_t glyphPixels = static_cast<size_t>(image->width) * static_cast<size_t>(glyphHeight);
  float at = x;
  for (char c : text) {
    const int glyph = glyphOf(c);
    if (glyph >= 0) {
      // Cells follow one another in memory: with a sheet 16 wide and cells 20 rows tall, glyph 2
      // starts at element 640.
      sprite.pixels = image->pixels + static_cast<size_t>(glyph) * glyphPixels;
      sprite.place(at, y, target);
      sprite.draw(target, window);
    }
    at += advance;
  }
}
