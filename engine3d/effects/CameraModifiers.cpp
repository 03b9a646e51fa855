/*
 * Writes a camera's placement and opening angle from time-driven parameters. One effect sets
 * absolute values and the other shifts whatever the camera already holds, so the absolute one has
 * to run first in each frame; without it the shifts pile up from one execution to the next.
 */
#include "engine3d/effects/CameraModifiers.h"

#include <cmath>
#include <memory>

SetCameraTransformations::SetCameraTransformations()
    : camera_(declare("camera", std::make_unique<SymbolParameter<Camera>>("default_symbol"))),
      position_(declare("position", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 256.0f))),
      lookat_(declare("lookat", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 0.0f))),
      fov_(declare("fov", std::make_unique<MoverParameter<float>>(60.0f))),
      roll_(declare("roll", std::make_unique<MoverParameter<float>>(0.0f))) {
  fov_.min = 12.0f;
  fov_.max = 120.0f;
  fov_.setDescription("in degree i.e. [35,90]");
}

void SetCameraTransformations::execute(float value) {
  Camera& camera = camera_.get();
  const Vector3 position = position_.get(value);
  const Vector3 lookat = lookat_.get(value);
  const float fov = fov_.get(value);
  const float roll = roll_.get(value);
  camera.position = position;
  camera.lookat = lookat;
  // The camera keeps its angles in radians, which the tangent in VertigoCamera relies on: 60
  // degrees is stored as about 1.0472.
  camera.fov = static_cast<float>(fov * kRadiansPerDegree);
  camera.roll = static_cast<float>(roll * kRadiansPerDegree);
}

VertigoCamera::VertigoCamera()
    : camera_(declare("camera", std::make_unique<SymbolParameter<Camera>>("default_symbol"))),
      intensity_(declare("intensity", std::make_unique<MoverParameter<float>>(0.0f))),
      focus_(declare("focus", std::make_unique<MoverParameter<float>>(128.0f))) {}

void VertigoCamera::execute(float value) {
  Camera& camera = camera_.get();
  const float intensity = intensity_.get(value);
  const float focus = focus_.get(value);
  const Vector3 d = camera.lookat - camera.position;
  const float length = std::sqrt(d.squaredLength());
  // Written as a negated test so that a NaN length also returns here, before the division below.
  if (!(length > 0.0f)) return;  // no line of sight to move along
  // Dividing by the length makes d a unit direction, so intensity is a distance in world units and
  // a negative one backs away from lookat.
  const Vector3 position = camera.position + d * (intensity / length);
  const float fov =
      static_cast<float>(2.0 * std::atan2(static_cast<double>(focus) * std::tan(static_cast<double>(camera.fov) / 2.0),
                                          static_cast<double>(focus) + static_cast<double>(intensity)));
  // Both results are checked before either is stored, so position and fov change together or not
  // at all.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) || !std::isfinite(fov))
    return;
  camera.position = position;
  camera.fov = fov;
}
