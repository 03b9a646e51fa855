/*
 * Checks the values, gradients, seed points and orbits of the isosurface primitives against
 * hand-worked numbers and central differences. The torus and cube tests probe the quartic at known
 * points first, since the field value is built on it. Other tests require finite results on
 * singular points and for coordinates near the float limit. The last test changes arrays shared by
 * the whole process, so it resets them before and after writing.
 */
#include "engine3d/isosurfaces/IsoPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The constants describe a ring of radius R = 2 with a tube of radius r = 0.8: ring = 2 (R^2 +
// r^2) = 9.28, halfRing = R^2 + r^2 = 4.64, axial = 4 R^2 = 16 and constant = (R^2 - r^2)^2 =
// 3.36^2 = 11.2896. They depend on one another, so another size means changing all four.
IsoTorus torusAt(Vector3 centre, Vector3 angles) {
  IsoTorus torus;
  torus.centre = centre;
  torus.strength = 0.5f;
  torus.turn(angles);
  torus.ring = 9.28f;
  torus.axial = 16.0f;
  torus.constant = 11.2896f;
  torus.halfRing = 4.64f;
  return torus;
}

IsoCube cubeAt(Vector3 centre, Vector3 angles) {
  IsoCube cube;
  cube.centre = centre;
  cube.strength = 1.0f;
  cube.turn(angles);
  return cube;
}

// The central difference of the value, in double around the float point.
Vector3 differenceGradient(const IsoPrimitive& primitive, Vector3 p) {
  // A much smaller step would let the rounding of the float values dominate the difference; a
  // larger one adds an error that grows with h squared.
  const float h = 1e-3f;
  auto along = [&](Vector3 step) {
    return float((double(primitive.value(p + step)) - double(primitive.value(p - step))) / (2.0 * h));
  };
  return {along({h, 0, 0}), along({0, h, 0}), along({0, 0, h})};
}

void expectNear(Vector3 a, Vector3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}
}  // namespace

TEST(IsoPrimitives, BallValueSeedAndGradient) {
  IsoBall ball;
  ball.centre = {1, 2, 3};
  ball.strength = 4.0f;
  EXPECT_EQ(ball.value({1, 2, 5}), 1.0f);
  EXPECT_EQ(ball.seedPoint(), Vector3(1, 2, 3));
  EXPECT_EQ(ball.gradient({1, 2, 5}), Vector3(0, 0, -4));  // -2 s d / (d.d), kept as written
  EXPECT_EQ(ball.value({1, 2, 3}), kIsoFieldLimit);      // at its centre: held finite
  EXPECT_EQ(ball.gradient({1, 2, 3}), Vector3(0, 0, 0));
}

TEST(IsoPrimitives, TorusQuarticOnItsRing) {
  const IsoTorus torus = torusAt({0, 0, 0}, {0, 0, 0});
  EXPECT_NEAR(torus.quartic({2.8f, 0, 0}), 0.0f, 1e-5f);
  EXPECT_NEAR(torus.quartic({1.2f, 0, 0}), 0.0f, 1e-5f);
  // On the tube's centre circle 2^4 - 9.28 * 2^2 + 11.2896 = -9.8304: the quartic is negative
  // inside the tube. At the origin only the constant remains.
  EXPECT_NEAR(torus.quartic({2.0f, 0, 0}), -9.8304f, 1e-5f);
  EXPECT_NEAR(torus.quartic({0, 0, 0}), 11.2896f, 1e-6f);
  // Turned and moved: the quartic follows its local frame.
  const IsoTorus turned = torusAt({1, -2, 0.5f}, {0.0f, -1.5707964f, 0.0f});  // local z along world x
  // The ring now lies in the y-z plane, so 2.8 along y is on its outer rim and 2 along z on the
  // tube's centre circle. The tolerance is wider because moving and turning the point add
  // rounding.
  EXPECT_NEAR(turned.quartic(Vector3(1, -2, 0.5f) + Vector3(0, 2.8f, 0)), 0.0f, 1e-4f);
  EXPECT_NEAR(turned.quartic(Vector3(1, -2, 0.5f) + Vector3(0, 0, 2.0f)), -9.8304f, 1e-4f);
  EXPECT_EQ(turned.seedPoint(), Vector3(1, -2, 0.5f));
}

TEST(IsoPrimitives, CubeQuartic) {
  const IsoCube cube = cubeAt({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(cube.quartic({1, 0, 0}), 0.0f);
  EXPECT_EQ(cube.quartic({0.5f, 0.5f, 0}), 2 * 0.0625f - 2 * 0.25f);
  // The quartic at (2, 0, 0) is 2^4 - 2^2 = 12, and the strength is 1.
  EXPECT_EQ(cube.value({2, 0, 0}), 1.0f / 12.0f);
  EXPECT_EQ(cube.value({1, 0, 0}), kIsoFieldLimit);  // on the zero set: held finite
  EXPECT_EQ(cube.gradient({1, 0, 0}), Vector3(0, 0, 0));
}

// The exact gradients of the cube's and the torus's values.
TEST(IsoPrimitives, GradientsMatchFiniteDifferences) {
  const IsoCube cube = cubeAt({0.3f, -0.2f, 0.1f}, {0.4f, -0.9f, 1.3f});
  const IsoTorus torus = torusAt({-0.5f, 0.25f, 0.75f}, {1.1f, 0.2f, -0.6f});
  const Vector3 points[] = {{1.7f, 0.4f, -0.3f}, {-0.9f, 1.6f, 0.8f}, {0.2f, -1.4f, 1.9f}, {3.1f, 0.9f, 0.4f}};
  for (const Vector3& p : points) {
    SCOPED_TRACE(testing::Message() << p);
    const Vector3 cubeGradient = cube.gradient(p);
    // The tolerance is absolute for small gradients and relative for large ones: a length of 4
    // allows 0.01 per component.
    expectNear(cubeGradient, differenceGradient(cube, p), 2e-3f * (1.0f + std::sqrt(cubeGradient.squaredLength())));
    const Vector3 torusGradient = torus.gradient(p);
    expectNear(torusGradient, differenceGradient(torus, p), 2e-3f * (1.0f + std::sqrt(torusGradient.squaredLength())));
  }
}

TEST(IsoPrimitives, ValuesAndGradientsStayFiniteFarAway) {
  const IsoCube cube = cubeAt({0, 0, 0}, {0.3f, 0.2f, 0.1f});
  const IsoTorus torus = torusAt({0, 0, 0}, {0.3f, 0.2f, 0.1f});
  // Squaring 3e38 overflows a float, so a plain evaluation would meet infinities here.
  const Vector3 far(3e38f, -3e38f, 1e38f);
  // The casts give both list elements one type; without them the loop's list could not be deduced.
  for (const IsoPrimitive* p : {static_cast<const IsoPrimitive*>(&cube), static_cast<const IsoPrimitive*>(&torus)}) {
    EXPECT_TRUE(std::isfinite(p->value(far)));
    const Vector3 g = p->gradient(far);
    EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z));
  }
}

TEST(IsoPrimitives, OrbitAtTheStart) {
  const IsoOrbit orbit;
  const Vector3 start = orbit.orbit(0, 0.0f);
  EXPECT_NEAR(start.x, 0.0954952f, 1e-7f);
  EXPECT_EQ(start.y, 0.0f);
  EXPECT_NEAR(start.z, 0.0636635f, 1e-7f);
  // Path 1 at t = 0: B = 3.5, only the cos(A B) = 1 terms remain.
  const Vector3 next = orbit.orbit(1, 0.0f);
  EXPECT_NEAR(next.x, 3.5 * 0.9 * std::cos(3.5), 1e-6);
  EXPECT_NEAR(next.z, 0.9 * std::cos(3.5), 1e-6);
  IsoOrbit moved;
  moved.centre = {1, 2, 3};
  EXPECT_EQ(moved.orbit(0, 0.0f), Vector3(1, 2, 3) + start);
}

TEST(IsoPrimitives, SharedArraysStartAtZeroAndReset) {
  resetIsoPrimitivesForTests();
  IsoPrimitiveArrays& arrays = isoPrimitiveArrays();
  EXPECT_EQ(&arrays, &isoPrimitiveArrays());
  arrays.balls[3].strength = 4.0f;
  arrays.tori[7].ring = 1.0f;
  resetIsoPrimitivesForTests();
  EXPECT_EQ(arrays.balls[3].strength, 0.0f);
  EXPECT_EQ(arrays.tori[7].ring, 0.0f);
  EXPECT_EQ(arrays.cubes[0].rotation, Matrix3());
}
