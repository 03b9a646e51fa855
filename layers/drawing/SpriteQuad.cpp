/*
 * Fills in textured quads from a layer and forwards each draw through one replaceable function
 * pointer, shared by all callers. The quad borrows the layer as its map, so the layer must live
 * until the quad is drawn.
 */
#include "layers/drawing/SpriteQuad.h"

#include "core/FloatConversion.h"
#include "layers/surfaces/Layer32bpp.h"

namespace {
// Never null, since the setter replaces null with the default; drawSpriteQuad therefore calls it
// without a test.
SpriteQuadDrawer gDrawer = &drawSpriteQuadIn3D;
}  // namespace

void SpriteQuad::setSource(const Layer32bpp& layer) {
  style = layer.width == 256 && layer.height == 256 ? kQuadStyleTexture256 : kQuadStyleTextureAnySize;
  map = &layer;
  setSize(layer, 1.0f);
}

void SpriteQuad::setSize(const Layer32bpp& layer, float scale) {
  halfWidth = truncToInt(static_cast<float>(layer.halfWidth) * scale);  // the product formed in float
  halfHeight = truncToInt(static_cast<float>(layer.halfHeight) * scale);
}

void drawSpriteQuad(const SpriteQuad& quad, Layer32bpp& target, const Window& window) { gDrawer(quad, target, window); }

void setSpriteQuadDrawer(SpriteQuadDrawer drawer) { gDrawer = drawer ? drawer : &drawSpriteQuadIn3D; }

void resetSpriteQuadDrawerForTests() { gDrawer = &drawSpriteQuadIn3D; }
