/*
 * Places, clips and draws sprites from 32-bit, alpha-mapped and 8-bit sources. Each draw first
 * calls clip, which leaves the visible rectangle, source position and steps in the sprite;
 * everything after it reads those fields. Steps of one source pixel lead to a one-to-one block
 * copy through the target's cursor, other steps to a scaled blit. The lookup-table and 8-bit draws
 * use the block copy at every scale.
 */
#include "layers/drawing/Sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/FloatConversion.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/pixels/RenderOps.h"
#include "layers/surfaces/Window.h"

void Sprite::place(float x, float y, const Layer& target) {
  posX = truncToInt(std::ceil((static_cast<double>(x) + 1.0) * target.halfWidth - width * static_cast<double>(scaleX) * 0.5));
  posY = truncToInt(
      std::ceil((static_cast<double>(y) + 1.0) * target.halfHeight - height * static_cast<double>(scaleY) * 0.5));
}

namespace {
// One axis of the clip, in 64 bits so that no position or size can wrap.
// Returns false when the sprite lies wholly outside [low, high).
bool clipAxis(int64_t pos, int64_t size, int64_t step, int low, int high, int& visible, int& first, int32_t& source) {
  // Half-open overlap test: a sprite that ends exactly at low or starts exactly at high is
  // outside.
  if (!(pos < high && pos > low - size)) return false;
  int64_t shown = size;
  int64_t start = 0;
  first = static_cast<int>(pos);
  // Cuts the near end and moves the source start by the hidden pixels. With pos -3, size 10, low 0
  // and step 32768 (scale 2), 7 pixels remain and start is 98304, one and a half source pixels in.
  if (pos < low) {
    shown = pos - low + size;
    start = (low - pos) * step;
    first = low;
  }
  // Works on what the near cut left, so both ends can be cut: pos -3, size 110 in [0, 100) goes
  // from 107 to 100.
  if (pos + size >= high) shown += high - pos - size;
  // The source position is stored in 32 bits; a start beyond that range counts as not visible
  // instead of wrapping.
  if (start > std::numeric_limits<int32_t>::max()) return false;
  visible = static_cast<int>(shown);
  source = static_cast<int32_t>(start);
  return visible >= 1;
}
}  // namespace

bool Sprite::clip(const Window& window, const Layer& target) {
  const int64_t sw = truncToInt(static_cast<double>(width) * scaleX);
  const int64_t sh = truncToInt(static_cast<double>(height) * scaleY);
  // Must come before the divisions below: a scale of 0 gives a size of 0 and leaves here. The
  // steps then keep their earlier values, so they mean nothing after a true result.
  if (sw <= 0 || sh <= 0) return true;
  stepX = truncToInt(65536.0 / scaleX);
  stepY = truncToInt(65536.0 / scaleY);
  const PixelRect area = window.clipTo(target);
  if (area.empty()) return true;
  return !clipAxis(posX, sw, stepX, area.left, area.right, visibleWidth, firstX, sourceX) ||
         !clipAxis(posY, sh, stepY, area.top, area.bottom, visibleHeight, firstY, sourceY);
}

// Rounds to the nearest source pixel with an exact half going down: 0x8000 gives 0, 0x8001 gives
// 1. The sum is formed in 64 bits so that a position near the 32-bit limit cannot overflow.
int Sprite::firstSourceIndex(int32_t position) { return static_cast<int>((int64_t{position} + 0x7FFF) >> 16); }

bool Sprite::unscaledBlock(SourceBlock& block, int rows) const {
  block.column = firstSourceIndex(sourceX);
  block.row = firstSourceIndex(sourceY);
  // The visible size is in scaled pixels and can exceed the source when a one-to-one draw has a
  // scale above 1. Width 10 at scale 2 with 6 target pixels cut on the left gives column 3 and 14
  // visible pixels; only the 7 remaining columns are copied.
  block.w = std::min(visibleWidth, width - block.column);
  block.h = std::min(visibleHeight, rows - block.row);
  return block.w >= 1 && block.h >= 1;
}

// The pitch stays the full source width, while `rows` may be less than height, as for an alpha map
// that covers only part of the picture.
ScaledBlit Sprite::scaledBlit(const Layer& target, int rows) const {
  ScaledBlit blit;
  blit.xStart = sourceX;
  blit.yStart = sourceY;
  blit.xStep = stepX;
  blit.yStep = stepY;
  blit.w = visibleWidth;
  blit.h = visibleHeight;
  blit.srcWidth = width;
  blit.srcHeight = rows;
  blit.srcPitch = width;
  blit.dstPitch = target.width;
  return blit;
}

uint32_t* Sprite::firstTargetPixel(Layer32bpp& target, int x, int y) {
  return target.pixels + static_cast<size_t>(y) * static_cast<size_t>(target.width) + x;
}

Sprite32bpp::Sprite32bpp(const Layer32bpp& layer) : Sprite(layer.width, layer.height), pixels(layer.pixels) {}

void Sprite32bpp::setSource(const Layer32bpp& layer) {
  pixels = layer.pixels;
  width = layer.width;
  height = layer.height;
}

void Sprite32bpp::draw(Layer32bpp& target, const Window& window) {
  if (clip(window, target)) return;
  if (unscaled()) {
    blitUnscaled(target, height, [&](size_t at, int w, int h) { target.blitRect(pixels + at, w, h, width, render); });
    return;
  }
  const ScaledBlit blit = scaledBlit(target, height);
  // The low byte is the operation applied to the non-zero source words: 288 becomes 32.
  if (isKeyedRenderOp(render)) scaledBlitKeyOp(firstTargetPixel(target), pixels, blit, render & 0xFF);
  else if (isRenderOp(render)) scaledBlitOp(firstTargetPixel(target), pixels, blit, render);
}

void Sprite32bpp::drawAlpha(Layer32bpp& target, const Window& window) {
  if (clip(window, target)) return;
  if (unscaled()) {
    blitUnscaled(target, height, [&](size_t at, int w, int h) { target.blitRectAlpha(pixels + at, w, h, width); });
    return;
  }
  scaledBlitAlpha(firstTargetPixel(target), pixels, scaledBlit(target, height));
}

void Sprite32bpp::drawLut(Layer32bpp& target, const Layer8bpp& table, const Window& window) {
  // The size test comes first because the table's raw pointer is handed on without its dimensions.
  if (!isLookupTable(table) || clip(window, target)) return;
  blitUnscaled(target, height, [&](size_t at, int w, int h) {
    target.blitRectLut(pixels + at, w, h, width, table.pixels, render);
  });
}

void SpriteAlpha32bpp::setSources(const Layer32bpp& color, const Layer8bpp& alpha) {
  pixels = color.pixels;
  width = color.width;
  height = color.height;
  alphamap = alpha.pixels;
  // Whole rows the map can supply at the colour's pitch, whatever the map's own shape: a 64 x 64
  // map for a 100 x 50 picture holds 4096 bytes, so 40 rows. A width of 0 is kept away from the
  // division.
  alphaRows_ = width > 0 ? static_cast<int>(std::min<size_t>(alpha.elementCount() / static_cast<size_t>(width),
                                                             static_cast<size_t>(height)))
                         : 0;
}

void SpriteAlpha32bpp::draw(Layer32bpp& target, const Window& window) {
  if (clip(window, target)) return;
  if (unscaled()) {
    blitUnscaled(target, alphaRows_, [&](size_t at, int w, int h) {
      // One offset serves both buffers, which is why the map has to be read at the colour's pitch.
      target.blitRectAlphamap(pixels + at, w, h, width, alphamap + at);
    });
    return;
  }
  // A sample outside the rows the map holds makes the scaled blit draw nothing.
  scaledBlitAlphamap(firstTargetPixel(target), pixels, alphamap, scaledBlit(target, alphaRows_));
}

Sprite8bpp::Sprite8bpp(const Layer8bpp& layer, const Color32* palette)
    : Sprite(layer.width, layer.height), pixels(layer.pixels), palette(palette) {}

void Sprite8bpp::drawPalette(Layer32bpp& target, const Window& window) {
  if (!palette || clip(window, target)) return;
  blitUnscaled(target, height, [&](size_t at, int w, int h) { target.blitRect8(pixels + at, palette, w, h, width, render); });
}

void Sprite8bpp::draw(Layer8bpp& target, const Window& window) {
  if (clip(window, target)) return;
  // Only the flag's presence matters here; the operation in the low byte has no effect on an index
  // copy.
  const bool key = render >= kKeyedRenderFlag;
  blitUnscaled(target, height, [&](size_t at, int w, int h) { target.blitRect(pixels + at, w, h, width, key); });
}

bool isLookupTable(const Layer8bpp& table) { return table.width == 256 && table.height == 256; }
