#pragma once
// The field sources of an isosurface and the closed paths they move along.
//
// An IsoPrimitive gives a field value at a point, the point where the surface
// search starts (its seed) and the field gradient for the vertex normals.
// Values are held finite: where a primitive's denominator is 0 (a ball's
// centre, the zero set of the cube's or torus's quartic) or the arithmetic
// overflows, the value is limited to +-kIsoFieldLimit (NaN gives 0), so the
// sum of 32 of them stays finite. A gradient at the primitive's own singular
// point counts as zero, and every component is held the same way.
//
// The balls, cubes and tori that BuildIsosurface places live in three arrays
// shared by the whole process (isoPrimitiveArrays), made on first use.
#include "core/Vector3.h"
#include "engine3d/objects/Matrix3.h"

inline constexpr float kIsoFieldLimit = 1e30f;

class IsoPrimitive {
 public:
  virtual ~IsoPrimitive() = default;
  virtual float value(const Vector3& p) const = 0;
  virtual Vector3 seedPoint() const = 0;
  virtual Vector3 gradient(const Vector3& p) const = 0;
};

// A primitive placed at `centre` with a strength; its seed point is the centre.
class IsoCentredPrimitive : public IsoPrimitive {
 public:
  Vector3 seedPoint() const override { return centre; }

  Vector3 centre;
  float strength = 0.0f;
};

// A centred primitive in its own frame: q = (p - centre) R.
class IsoTurnedPrimitive : public IsoCentredPrimitive {
 public:
  // R from Euler angles, and its inverse (the transpose).
  void turn(const Vector3& angles);

  Matrix3 rotation;
  Matrix3 inverseRotation;

 protected:
  Vector3 local(const Vector3& p) const { return rotation.transform(p - centre); }
  // The world gradient of s / denominator from the local gradient g of the
  // denominator: -s (g R^-1) / denominator^2, zero where the denominator is 0.
  Vector3 gradientOfInverse(const Vector3& g, float denominator) const;
};

// s / (d.d), d = p - centre; gradient -2 s d / (d.d) (kept as the player has
// it, not the exact gradient of the value).
class IsoBall final : public IsoCentredPrimitive {
 public:
  float value(const Vector3& p) const override;
  Vector3 gradient(const Vector3& p) const override;
};

// s / D with D = qx^4 + qy^4 + qz^4 - qx^2 - qy^2 - qz^2: a rounded cube; the
// gradient is the exact one of the value.
class IsoCube final : public IsoTurnedPrimitive {
 public:
  float value(const Vector3& p) const override;
  Vector3 gradient(const Vector3& p) const override;
  // D at the world point p.
  float quartic(const Vector3& p) const;
};

// s / T with T = rho^2 (rho^2 - ring) + axial qz^2 + constant, rho^2 = q.q:
// with the coefficients 9.28, 16, 11.2896 a torus of ring radius 2 and tube
// radius 0.8 around the local z axis; halfRing (4.64) is the gradient's. The
// gradient is the exact one of the value.
class IsoTorus final : public IsoTurnedPrimitive {
 public:
  float value(const Vector3& p) const override;
  Vector3 gradient(const Vector3& p) const override;
  // T at the world point p.
  float quartic(const Vector3& p) const;

  float ring = 0.0f;
  float axial = 0.0f;
  float constant = 0.0f;
  float halfRing = 0.0f;
};

// A closed path: orbit(k, t) is the position of path k at time t.
struct IsoOrbit {
  Vector3 centre;
  float speed = 1.0f;      // w
  float indexStep = 2.0f;  // m
  float radius = 0.9f;     // r

  Vector3 orbit(int k, float t) const;
};

struct IsoPrimitiveArrays {
  static constexpr int kBalls = 16;
  static constexpr int kCubes = 8;
  static constexpr int kTori = 8;
  IsoBall balls[kBalls];
  IsoCube cubes[kCubes];
  IsoTorus tori[kTori];
};

// The shared arrays, every field 0 when first made.
IsoPrimitiveArrays& isoPrimitiveArrays();
// Sets every field back to 0.
void resetIsoPrimitivesForTests();
