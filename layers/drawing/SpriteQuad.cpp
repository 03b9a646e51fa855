#include "layers/drawing/SpriteQuad.h"

#include "core/FloatConversion.h"
#include "layers/surfaces/Layer32bpp.h"

namespace {
void drawNothing(const SpriteQuad&, Layer32bpp&, const Window&) {}
SpriteQuadDrawer gDrawer = &drawNothing;
}  // namespace

void SpriteQuad::setSource(const Layer32bpp& layer) {
  style = layer.width == 256 && layer.height == 256 ? kQuadStyleTexture256 : kQuadStyleTextureAnySize;
  map = &layer;
  setSize(layer, 1.0f);
}

void SpriteQuad::setSize(const Layer32bpp& layer, float scale) {
  halfWidth = truncToInt(static_cast<double>(layer.halfWidth) * scale);
  halfHeight = truncToInt(static_cast<double>(layer.halfHeight) * scale);
}

void drawSpriteQuad(const SpriteQuad& quad, Layer32bpp& target, const Window& window) { gDrawer(quad, target, window); }

void setSpriteQuadDrawer(SpriteQuadDrawer drawer) { gDrawer = drawer ? drawer : &drawNothing; }

void resetSpriteQuadDrawerForTests() { gDrawer = &drawNothing; }
