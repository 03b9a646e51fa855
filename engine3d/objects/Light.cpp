#include "engine3d/objects/Light.h"

#include <cmath>

namespace {

// Summed z, y, x: the order the intensities are defined in.
float dotZyx(const Vector3& a, const Vector3& b) { return (a.z * b.z + a.y * b.y) + a.x * b.x; }

// A value that is not a finite number (a NaN input, an attenuation that makes
// the fall-off divide by 0) gives 0, so no intensity feeds a conversion garbage.
float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

void Light::placePosition(const Vector3& worldPosition, const Vector3& worldPivot, const Matrix3& worldMatrix) {
  objectPosition = worldMatrix.transposed().transform((position - worldPosition) + worldPivot);
}

void Directlight::placeInObjectSpace(const Vector3& worldPosition, const Vector3& worldPivot,
                                     const Matrix3& worldMatrix) {
  placePosition(worldPosition, worldPivot, worldMatrix);
  objectDirection = worldMatrix.transposed().transform(direction);
}

void Omnilight::placeInObjectSpace(const Vector3& worldPosition, const Vector3& worldPivot,
                                   const Matrix3& worldMatrix) {
  placePosition(worldPosition, worldPivot, worldMatrix);
}

float Omnilight::intensityAt(const Vector3& point, const Vector3& normal) const {
  const Vector3 d = point - objectPosition;
  const float d2 = d.squaredLength();
  if (!(d2 <= rangeSquared)) return 0.0f;
  if (!(d2 > 0.0f)) return 0.0f;  // at the light: no direction to it
  const Vector3 u = d * (1.0f / std::sqrt(d2));
  const float c = dotZyx(u, normal);
  return c > 0.0f ? finiteOrZero(c / (d2 * attenuation + 1.0f)) : 0.0f;
}

void Spotlight::placeInObjectSpace(const Vector3& worldPosition, const Vector3& worldPivot,
                                   const Matrix3& worldMatrix) {
  placePosition(worldPosition, worldPivot, worldMatrix);
  objectDirection = worldMatrix.transposed().transform(direction);
}

float Spotlight::intensityAt(const Vector3& point, const Vector3& normal) const {
  const Vector3 d = point - objectPosition;
  const float d2 = d.squaredLength();
  if (!(d2 <= rangeSquared)) return 0.0f;
  const float b = dotZyx(objectDirection, normal);
  if (!(b > 0.0f) || !(cone - b >= 0.0f)) return 0.0f;
  return finiteOrZero(b / (d2 * attenuation + 1.0f));
}
