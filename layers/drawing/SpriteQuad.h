#pragma once
// The seam between the 2D sprite effects and the 3D renderer: one textured
// quad, centred on a point of the renderer's camera space (depth along the
// view axis), turned about the view axis and drawn into a 32-bit layer
// inside a window. PutSprite32bpp (rotated or scaled pictures) and
// Billboard32bpp fill one in and hand it to drawSpriteQuad, which draws it
// through the 3D renderer's drawSpriteQuadIn3D (defined by the 3D engine,
// engine3d/effects/Sprite3D.cpp, and linked in with it: nothing registers it at
// start-up). Tests may put another drawer in its place.
//
// Material styles: 1 a 256 x 256 texture, 3 offsets (each covered target pixel
// is replaced by the target pixel at the signed offset its texel holds; the
// renderer keeps every read inside the target), 4 a texture of any size.
// Render values 0..35 select the render operations, 256 and above skip texels
// of colour 0.
#include "core/Vector3.h"

class Layer32bpp;
class Window;

constexpr int kQuadStyleFlat = 11;
constexpr int kQuadStyleTexture256 = 1;
constexpr int kQuadStyleOffsets = 3;
constexpr int kQuadStyleTextureAnySize = 4;

struct SpriteQuad {
  static constexpr float kDefaultDepth = 256.0f;

  int style = kQuadStyleFlat;
  int render = 32;
  const Layer32bpp* map = nullptr;
  Vector3 position{0.0f, 0.0f, kDefaultDepth};
  float rotation = 0.0f;  // radians about the view axis
  // Corners (-halfWidth, -halfHeight) to (halfWidth, halfHeight).
  int halfWidth = 0;
  int halfHeight = 0;

  // Style 1 for a 256 x 256 layer, else 4; the layer as the map; size at scale 1.0.
  void setSource(const Layer32bpp& layer);
  // halfWidth = trunc(layer.halfWidth * scale), halfHeight likewise.
  void setSize(const Layer32bpp& layer, float scale);
};

using SpriteQuadDrawer = void (*)(const SpriteQuad& quad, Layer32bpp& target, const Window& window);

// The 3D renderer's drawer, the one drawSpriteQuad uses unless a test set another.
void drawSpriteQuadIn3D(const SpriteQuad& quad, Layer32bpp& target, const Window& window);

void drawSpriteQuad(const SpriteQuad& quad, Layer32bpp& target, const Window& window);
// A test's own drawer (null: the renderer's).
void setSpriteQuadDrawer(SpriteQuadDrawer drawer);
// Back to the renderer's drawer; for tests.
void resetSpriteQuadDrawerForTests();
