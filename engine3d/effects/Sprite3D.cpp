/*
 * A single quad is run through the scene pipeline as if it were a whole scene. The constructor
 * links the quad to its corners and material once; later calls change only the size, map, position
 * and rotation. A draw sets up the camera and object transform, submits the quad, flushes it into
 * the painter list and paints that list into the target.
 */
#include "engine3d/effects/Sprite3D.h"

#include <cmath>

#include "core/FloatConversion.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/Matrix3.h"
#include "layers/drawing/SpriteQuad.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kCornerU[4] = {1.0f, 0.001f, 0.001f, 1.0f};
constexpr float kCornerV[4] = {0.001f, 0.001f, 1.0f, 1.0f};
}  // namespace

Sprite3D::Sprite3D() {
  for (int k = 0; k < 4; ++k) {
    corners[k].u = kCornerU[k];
    corners[k].v = kCornerV[k];
    // The quad points at this object's own corners and, below, its material. A copied Sprite3D
    // would still point into the original, which is why copying is deleted.
    quad.vertices[k] = &corners[k];
  }
  // The fifth pointer repeats the first while count stays 4, so each of the four edges has a
  // vertex k + 1 to end at.
  quad.vertices[4] = &corners[0];
  quad.count = 4;
  quad.material = &material;
  camera.position = Vector3(0.0f, 0.0f, 0.0f);
  camera.lookat = Vector3(0.0f, 0.0f, 1.0f);
  camera.fov = kHalfPi;
  camera.roll = 0.0f;
  fustrum.near = 1.0f;
  fustrum.aspect = 1.0f;
}

void Sprite3D::setSource(const Layer32bpp& layer) {
  material.style = layer.width == 256 && layer.height == 256 ? MaterialStyle::texture32bpp
                                                             : MaterialStyle::textureAnysize32bpp;
  material.map.borrow(layer);
  setSize(layer, 1.0f);
}

void Sprite3D::setSize(const Layer32bpp& layer, float scale) {
  // A half width of 33 at scale 0.5 gives 16.5 and is cut to 16, so the quad is 32 units wide.
  setHalfSize(truncToInt(static_cast<float>(layer.halfWidth) * scale), truncToInt(static_cast<float>(layer.halfHeight) * scale));
}

void Sprite3D::setHalfSize(int halfWidth, int halfHeight) {
  const float hw = static_cast<float>(halfWidth), hh = static_cast<float>(halfHeight);
  corners[0].position = Vector3(-hw, -hh, 0.0f);
  corners[1].position = Vector3(hw, -hh, 0.0f);
  corners[2].position = Vector3(hw, hh, 0.0f);
  corners[3].position = Vector3(-hw, hh, 0.0f);
}

void Sprite3D::draw(Layer32bpp& target, const Window& window) {
  // Infinities are turned away as well as NaN, before any shared pipeline state is touched.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
      !std::isfinite(rotation))
    return;
  // The aspect follows the whole target and not the window, so a smaller window does not change
  // the picture's proportions. It is set before beginFrame and the camera setup, which work on the
  // same Fustrum.
  fustrum.aspect = static_cast<float>(target.width) / static_cast<float>(target.height);
  fustrum.beginFrame();
  list.reset();
  list.setViewport(window);
  camera.setup(fustrum);
  fustrum.setObjectTransform(position, Vector3(0.0f, 0.0f, 0.0f), Matrix3::fromEuler(Vector3(rotation, 0.0f, 0.0f)));
  stepFrameStamp();
  // The corners are transformed afresh at every draw, whatever stamps they
  // kept from an earlier one (a reset or wrapped frame stamp could match).
  for (MeshVertex& corner : corners) corner.stamp = 0;
  fustrum.addPolygon(quad);
  stepFrameStamp();
  fustrum.flushPolygons(list);
  list.draw32(target);
}

Sprite3D& spriteQuadRenderer() {
  // The renderer is built at the first call and keeps its fields between draws, so a caller has to
  // set every field its picture depends on.
  static Sprite3D renderer;
  return renderer;
}

// The 2D effects' seam: the quad record's fields onto the run's Sprite3D.
void drawSpriteQuadIn3D(const SpriteQuad& quad, Layer32bpp& target, const Window& window) {
  if (!quad.map) return;
  Sprite3D& sprite = spriteQuadRenderer();
  sprite.material.map.borrow(*quad.map);
  // The cast is unchecked: quad.style must already hold the numeric value of a MaterialStyle.
  // Style and size come from the record, so setSource, which would derive both from the layer, is
  // not used.
  sprite.material.style = static_cast<MaterialStyle>(quad.style);
  sprite.material.render = quad.render;
  sprite.setHalfSize(quad.halfWidth, quad.halfHeight);
  sprite.position = quad.position;
  sprite.rotation = quad.rotation;
  sprite.draw(target, window);
}
