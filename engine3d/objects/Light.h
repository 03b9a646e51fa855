#pragma once
// The three kinds of light. Lights take no part in rendering: mesh lighting
// places one light in the space of a node's mesh (placeInObjectSpace) and
// asks it for an intensity point by point (intensityAt). Each kind is held
// in place by its Repository resource ("Directlight", "Omnilight",
// "Spotlight"); the light modifiers write position, direction and
// attenuation. Intensities are normally 0 to 1 and always a finite number.
#include <cmath>

#include "core/Vector3.h"
#include "engine3d/objects/Matrix3.h"

class Light {
 public:
  virtual ~Light() = default;
  // P, Q, M: the object's world position, world pivot and world matrix.
  // objectPosition = ((position - P) + Q) * transposed(M); directions are
  // turned by transposed(M) as well, scale included.
  virtual void placeInObjectSpace(const Vector3& worldPosition, const Vector3& worldPivot,
                                  const Matrix3& worldMatrix) = 0;
  // A point and a normal in that object space.
  virtual float intensityAt(const Vector3& point, const Vector3& normal) const = 0;

  Vector3 position;  // world space; a new light stands at (0, 0, 0)
  Vector3 objectPosition;

 protected:
  Light() = default;
  Light(const Light&) = default;
  Light& operator=(const Light&) = default;
  void placePosition(const Vector3& worldPosition, const Vector3& worldPivot, const Matrix3& worldMatrix);
};

// Parallel light along `direction`: the normal's cosine with it.
class Directlight final : public Light {
 public:
  void placeInObjectSpace(const Vector3& worldPosition, const Vector3& worldPivot,
                          const Matrix3& worldMatrix) override;
  // Inline, so the per-polygon lighting loops take it without a call.
  float intensityAt(const Vector3&, const Vector3& normal) const override {
    // Summed z, y, x; not above 0 covers the negative values, -0 and NaN alike.
    const float c = (objectDirection.z * normal.z + objectDirection.y * normal.y) + objectDirection.x * normal.x;
    return c > 0.0f && std::isfinite(c) ? c : 0.0f;
  }

  Vector3 direction{0.0f, 0.0f, 1.0f};
  Vector3 objectDirection;
};

// Point light: the cosine of the normal with the direction from the light,
// over d * d * attenuation + 1, out to the range (a point at the range is lit).
class Omnilight final : public Light {
 public:
  void placeInObjectSpace(const Vector3& worldPosition, const Vector3& worldPivot,
                          const Matrix3& worldMatrix) override;
  // 0 at the light's own position (no direction from it).
  float intensityAt(const Vector3& point, const Vector3& normal) const override;

  float rangeSquared = 65536.0f;
  float attenuation = 1.0f;
};

// The normal's cosine with the spot's own direction (not the direction to the
// point), up to `cone`, over d * d * attenuation + 1, out to the range.
class Spotlight final : public Light {
 public:
  void placeInObjectSpace(const Vector3& worldPosition, const Vector3& worldPivot,
                          const Matrix3& worldMatrix) override;
  float intensityAt(const Vector3& point, const Vector3& normal) const override;

  float cone = 1.5f;
  Vector3 direction{0.0f, 0.0f, 1.0f};
  Vector3 objectDirection;
  float rangeSquared = 65536.0f;
  float attenuation = 1.0f;
};
