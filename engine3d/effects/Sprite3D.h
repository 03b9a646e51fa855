#pragma once
// One 32-bit picture drawn as a textured quad through the 3D pipeline, so it
// can turn in the picture plane and scale with perspective-correct texturing
// and the polygon render values. The quad lies at `position` of a camera at
// the origin looking along +z with a field of view of pi/2: at a depth equal
// to the target's half width the picture shows at its own pixel size,
// upright and unmirrored (corner 0, texture (1, 0.001), at the top right).
// Texture coordinates run from 0.001 to 1.
//
// A Sprite3D owns its Material, corners, quad, camera, Fustrum and painter
// list; it shares the run-wide pool and lists with the scene players, so a
// draw must not run between a scene's submissions and its draw. The map is
// borrowed: the caller keeps the layer alive for the draw.
//
// drawSpriteQuad (layers/drawing/SpriteQuad.h), the seam the 2D sprite
// effects call for turned or scaled pictures, draws through one Sprite3D
// kept for the run.
#include "core/Vector3.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/MeshRecords.h"
#include "engine3d/raster/PolygonLists.h"
#include "engine3d/scene/Camera.h"
#include "engine3d/scene/Fustrum.h"

class Layer32bpp;
class Window;

class Sprite3D {
 public:
  Sprite3D();
  Sprite3D(const Sprite3D&) = delete;
  Sprite3D& operator=(const Sprite3D&) = delete;

  // Style texture32bpp for exactly 256 x 256, else textureAnysize32bpp; the
  // layer becomes the map; the size at scale 1.
  void setSource(const Layer32bpp& layer);
  // Corners at (-hw, -hh) .. (hw, hh), hw = trunc(layer half width * scale)
  // (the product formed in float), hh likewise.
  void setSize(const Layer32bpp& layer, float scale);
  // Corners at (-halfWidth, -halfHeight) .. (halfWidth, halfHeight).
  void setHalfSize(int halfWidth, int halfHeight);
  // Draws the quad into `target` inside `window`. A position or rotation that
  // is not a number draws nothing.
  void draw(Layer32bpp& target, const Window& window);

  Vector3 position{0.0f, 0.0f, 256.0f};
  float rotation = 0.0f;
  Material material;
  MeshVertex corners[4];
  MeshPolygon quad;
  Camera camera;
  Fustrum fustrum;
  PainterPolygonList list;
};

// The run's Sprite3D behind drawSpriteQuad.
Sprite3D& spriteQuadRenderer();
