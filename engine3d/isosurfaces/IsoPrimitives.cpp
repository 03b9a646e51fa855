/*
 * Computes field values and gradients for balls, cubes and tori, and moves points along their
 * paths. Each value is a strength over a polynomial that reaches zero at or inside the shape, so
 * results are held finite before they can enter a sum. Turned shapes take the point into their own
 * frame first and bring the gradient back through gradientOfInverse, so turn must have set both
 * matrices beforehand.
 */
#include "engine3d/isosurfaces/IsoPrimitives.h"

#include <cmath>

namespace {
// NaN fails every comparison here, including v == v, and ends as 0; an infinity ends at the limit
// of its sign.
float heldFinite(float v) {
  if (v >= kIsoFieldLimit) return kIsoFieldLimit;
  if (v <= -kIsoFieldLimit) return -kIsoFieldLimit;
  return v == v ? v : 0.0f;
}

Vector3 heldFinite(const Vector3& v) { return {heldFinite(v.x), heldFinite(v.y), heldFinite(v.z)}; }

float square(float v) { return v * v; }

float sinOf(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float cosOf(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
}  // namespace

void IsoTurnedPrimitive::turn(const Vector3& angles) {
  rotation = Matrix3::fromEuler(angles);
  inverseRotation = rotation.transposed();
}

Vector3 IsoTurnedPrimitive::gradientOfInverse(const Vector3& g, float denominator) const {
  const float squared = denominator * denominator;
  // A tiny denominator whose square underflows to 0 also takes this exit.
  if (squared == 0.0f) return {0.0f, 0.0f, 0.0f};
  return heldFinite(inverseRotation.transform(g) * (-strength / squared));
}

float IsoBall::value(const Vector3& p) const {
  const Vector3 d = p - centre;
  return heldFinite(strength / d.squaredLength());
}

Vector3 IsoBall::gradient(const Vector3& p) const {
  const Vector3 d = p - centre;
  const float squared = d.squaredLength();
  if (squared == 0.0f) return {0.0f, 0.0f, 0.0f};
  return heldFinite(d * (-2.0f * strength / squared));
}

float IsoCube::quartic(const Vector3& p) const {
  const Vector3 q = local(p);
  const float x2 = square(q.x), y2 = square(q.y), z2 = square(q.z);
  return square(x2) + square(y2) + square(z2) - x2 - y2 - z2;
}

float IsoCube::value(const Vector3& p) const { return heldFinite(strength / quartic(p)); }

Vector3 IsoCube::gradient(const Vector3& p) const {
  const Vector3 q = local(p);
  const Vector3 g(q.x * (4.0f * square(q.x) - 2.0f), q.y * (4.0f * square(q.y) - 2.0f), q.z * (4.0f * square(q.z) - 2.0f));
  return gradientOfInverse(g, quartic(p));
}

// With the header's coefficients, q = (2, 0, 0) gives 4 (4 - 9.28) + 11.2896 = -9.83, while the
// centre gives 11.2896: the field is negative inside the tube and flips sign at its wall.
float IsoTorus::quartic(const Vector3& p) const {
  const Vector3 q = local(p);
  const float rho2 = q.squaredLength();
  return rho2 * (rho2 - ring) + axial * square(q.z) + constant;
}

float IsoTorus::value(const Vector3& p) const { return heldFinite(strength / quartic(p)); }

Vector3 IsoTorus::gradient(const Vector3& p) const {
  const Vector3 q = local(p);
  // Differentiating rho2 (rho2 - ring) gives 4 q (rho2 - ring / 2), so halfRing must stay half of
  // ring.
  const float shell = q.squaredLength() - halfRing;
  const Vector3 g(4.0f * q.x * shell, 4.0f * q.y * shell, 4.0f * q.z * shell + 2.0f * axial * q.z);
  return gradientOfInverse(g, quartic(p));
}

// At t = 0 only two terms survive: path 0 with the default fields has b = 1.5 and starts at centre
// + (1.35 cos 1.5, 0, 0.9 cos 1.5), about (0.095, 0, 0.064).
Vector3 IsoOrbit::orbit(int k, float t) const {
  const float a = speed * t;
  const float b = indexStep * static_cast<float>(k) + 1.5f;
  const float r = radius;
  const float turn = cosOf(0.1f * a), tilt = sinOf(0.1f * a), sway = sinOf(0.05f * a);
  const float sinSum = sinOf(a + b), cosSum = cosOf(a + b), sinProduct = sinOf(a * b), cosProduct = cosOf(a * b);
  const float x = turn * (r * (2.0f * sinSum + cosProduct) * sway + b * r * cosSum * cosProduct) + r * tilt * sinSum * cosProduct;
  const float y = turn * (r * (2.0f * cosSum + cosProduct) * sway + b * r * sinProduct * cosSum) + r * tilt * cosSum * cosProduct;
  const float z = turn * (r * (2.0f * sinSum + sinProduct) * sway + b * r * sinSum * sinProduct + r * cosSum * cosProduct);
  return centre + Vector3(x, y, z);
}

IsoPrimitiveArrays& isoPrimitiveArrays() {
  static IsoPrimitiveArrays arrays;
  return arrays;
}

// Assigns in place, so pointers already taken into the arrays stay valid.
void resetIsoPrimitivesForTests() { isoPrimitiveArrays() = IsoPrimitiveArrays(); }
