#pragma once
// Sprites: a rectangular source picture put on a target layer. A sprite is
// placed at a normalized point (place) or at a pixel (posX, posY set
// directly), scaled in 16.16 fixed point, clipped against a Window and drawn
// through the render values of RenderOps.h. Sprites are short-lived records
// built on the stack by the drawing effects, the bitmap font and the 2D
// effects; they borrow their source pixels, alpha map and palette.
//
// Kinds: Sprite32bpp (32-bit pixels), SpriteAlpha32bpp (32-bit pixels and an
// 8-bit alpha map), Sprite8bpp (8-bit indices and a palette); SpriteRle (the
// packed data of a LayerRle) is in SpriteRle.h. The source is width x height
// elements with row pitch width.
//
// Bounds: clip works on the part of the Window that lies inside the target,
// so nothing is written outside the target whatever the Window holds; every
// draw reads only inside width x height source elements (and inside the
// alpha map that SpriteAlpha32bpp was given); render values that name no
// operation draw nothing.
#include <cstddef>
#include <cstdint>

#include "layers/pixels/Blits.h"
#include "layers/surfaces/Color32.h"
#include "layers/surfaces/Layer.h"

class Layer32bpp;
class Layer8bpp;
class Window;

class Sprite {
 public:
  static constexpr int32_t kUnitStep = 0x10000;

  Sprite(int width, int height) : width(width), height(height) {}

  int width;
  int height;
  int posX = 0;  // target pixel of the (scaled) sprite's top-left corner
  int posY = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  // Set by clip: the visible rectangle in the target, the 16.16 source
  // position of its first pixel and the source distance per target pixel.
  int visibleWidth = 0;
  int visibleHeight = 0;
  int firstX = 0;
  int firstY = 0;
  int32_t sourceX = 0;
  int32_t sourceY = 0;
  int32_t stepX = kUnitStep;
  int32_t stepY = kUnitStep;
  int render = 32;

  // Centres the sprite, at its current scale, on the normalized point (x, y)
  // of `target`: posX = ceil((x + 1) * halfWidth - width * scaleX * 0.5).
  void place(float x, float y, const Layer& target);

  // Clips against the part of `window` inside `target`; true when nothing is
  // visible (a scaled size of 0 or less, or the sprite off the window).
  bool clip(const Window& window, const Layer& target);

  // Both steps are one source pixel (any scale whose step truncates to 65536).
  bool unscaled() const { return stepX == kUnitStep && stepY == kUnitStep; }

 protected:
  // The block that an unscaled draw copies one to one after clip: its first
  // source column and row and its size, cut to `rows` source rows and to the
  // source's width. False when it is empty.
  struct SourceBlock {
    int column = 0;
    int row = 0;
    int w = 0;
    int h = 0;
    size_t offset(int pitch) const { return static_cast<size_t>(row) * pitch + column; }
  };
  bool unscaledBlock(SourceBlock& block, int rows) const;
  // The source pixel an unscaled draw starts at for a 16.16 position: (position + 0x7FFF) >> 16.
  static int firstSourceIndex(int32_t position);
  // The scaled walk after clip, for a source of `rows` rows.
  ScaledBlit scaledBlit(const Layer& target, int rows) const;
  // The target pixel at (firstX, firstY).
  static uint32_t* firstTargetPixel(Layer32bpp& target, int x, int y);
  uint32_t* firstTargetPixel(Layer32bpp& target) const { return firstTargetPixel(target, firstX, firstY); }
  // The one-to-one draw after clip: the target's cursor goes to (firstX,
  // firstY) and blit(source offset, w, h) copies the block of unscaledBlock.
  template <class BlitFn>
  void blitUnscaled(Layer& target, int rows, BlitFn blit) const {
    SourceBlock block;
    if (!unscaledBlock(block, rows)) return;
    target.cursorX = firstX;
    target.cursorY = firstY;
    blit(block.offset(width), block.w, block.h);
  }
};

class Sprite32bpp final : public Sprite {
 public:
  Sprite32bpp(const uint32_t* pixels, int width, int height) : Sprite(width, height), pixels(pixels) {}
  explicit Sprite32bpp(const Layer32bpp& layer);
  // Takes the layer's pixels and size; position, scale and render stay.
  void setSource(const Layer32bpp& layer);

  // By the render value: 0..35, or 256 + k (source words 0 skipped, the rest
  // through operation k); scaled when a step is not 65536.
  void draw(Layer32bpp& target, const Window& window);
  // Each source pixel blended by its own alpha byte; scaled when a step is not 65536.
  void drawAlpha(Layer32bpp& target, const Window& window);
  // op(lut(dst, src), dst) with a 256 x 256 table (anything else draws
  // nothing) and the render value 0..35; one to one.
  void drawLut(Layer32bpp& target, const Layer8bpp& table, const Window& window);

  const uint32_t* pixels;
};

class SpriteAlpha32bpp final : public Sprite {
 public:
  SpriteAlpha32bpp() : Sprite(0, 0) {}
  // Pixels and size from `color`, the alpha map from `alpha`'s bytes, read at
  // the colour's pitch. Only the rows of the colour picture that the map
  // holds in full at that pitch are drawn.
  void setSources(const Layer32bpp& color, const Layer8bpp& alpha);

  // Blended by the alpha map; scaled when a step is not 65536.
  void draw(Layer32bpp& target, const Window& window);

  const uint32_t* pixels = nullptr;
  const uint8_t* alphamap = nullptr;

 private:
  int alphaRows_ = 0;
};

class Sprite8bpp final : public Sprite {
 public:
  explicit Sprite8bpp(const Layer8bpp& layer, const Color32* palette = nullptr);

  // palette[index] through the render value 0..35 (32 copies the whole entry,
  // alpha included); nothing without a palette. One to one.
  void drawPalette(Layer32bpp& target, const Window& window);
  // Copies the indices; with render 256 or more, index 0 leaves the target. One to one.
  void draw(Layer8bpp& target, const Window& window);

  const uint8_t* pixels;
  const Color32* palette;  // 256 entries, borrowed
};

// True for a 256 x 256 layer: the per-channel tables of the lut draws.
bool isLookupTable(const Layer8bpp& table);
