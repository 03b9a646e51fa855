#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/objects/Light.h"

namespace {
const Matrix3 kIdentity = Matrix3::identity();
}  // namespace

TEST(Light, NewLightsHaveTheirDefaults) {
  const Directlight direct;
  EXPECT_EQ(direct.position, Vector3(0, 0, 0));
  EXPECT_EQ(direct.direction, Vector3(0, 0, 1));
  const Omnilight omni;
  EXPECT_EQ(omni.rangeSquared, 65536.0f);
  EXPECT_EQ(omni.attenuation, 1.0f);
  const Spotlight spot;
  EXPECT_EQ(spot.cone, 1.5f);
  EXPECT_EQ(spot.direction, Vector3(0, 0, 1));
  EXPECT_EQ(spot.rangeSquared, 65536.0f);
  EXPECT_EQ(spot.attenuation, 1.0f);
}

TEST(Light, DirectLightGivesTheCosineWithItsDirection) {
  Directlight light;
  light.placeInObjectSpace({3, 4, 5}, {0, 0, 0}, kIdentity);
  struct Case {
    Vector3 normal;
    float intensity;
  };
  const Case cases[] = {{{0, 0, 1}, 1.0f},
                        {{0, 0, -1}, 0.0f},
                        {{0, 0.70710677f, 0.70710677f}, 0.70710677f},
                        {{0, 0, 0}, 0.0f},
                        {{std::nanf(""), 0, 1}, 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(light.intensityAt({9, 9, 9}, c.normal), c.intensity);
}

TEST(Light, PlacingTurnsByTheTransposedMatrixAfterAddingThePivot) {
  // The world matrix turns x to y (a quarter turn about z); its transpose turns back.
  const Matrix3 turn = Matrix3::fromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  Spotlight light;
  light.position = {0, 10, 0};
  light.direction = {0, 1, 0};
  light.placeInObjectSpace({0, 4, 0}, {1, 0, 0}, turn);
  // d = ((0, 10, 0) - (0, 4, 0)) + (1, 0, 0) = (1, 6, 0); component j = d . row j.
  EXPECT_EQ(light.objectPosition, Vector3(6, -1, 0));
  EXPECT_EQ(light.objectDirection, Vector3(1, 0, 0));
  // A scaled matrix scales the direction as well.
  Directlight direct;
  direct.placeInObjectSpace({0, 0, 0}, {0, 0, 0}, Matrix3::fromRows({2, 0, 0}, {0, 2, 0}, {0, 0, 2}));
  EXPECT_EQ(direct.objectDirection, Vector3(0, 0, 2));
}

TEST(Light, OmniLightFallsOffWithDistanceOutToItsRange) {
  Omnilight light;
  light.placeInObjectSpace({0, 0, 0}, {0, 0, 0}, kIdentity);
  const Vector3 up{0, 0, 1};
  EXPECT_FLOAT_EQ(light.intensityAt({0, 0, 10}, up), 1.0f / 101.0f);
  EXPECT_EQ(light.intensityAt({0, 0, -10}, up), 0.0f);  // lit from behind
  EXPECT_EQ(light.intensityAt({0, 0, 0}, up), 0.0f);    // at the light itself
  EXPECT_FALSE(std::signbit(light.intensityAt({0, 0, 0}, up)));
}

TEST(Light, OmniLightRangeBoundaryIsInclusive) {
  const Omnilight light;
  // Squared distances 65536 and 0.25 + 0.25 + 65536 = 65536.5, both exact in float.
  EXPECT_GT(light.intensityAt({0, 0, 256}, {0, 0, 1}), 0.0f);
  EXPECT_EQ(light.intensityAt({0.5f, 0.5f, 256}, {0, 0, 1}), 0.0f);
}

TEST(Light, NoIntensityIsNotANumber) {
  Omnilight omni;
  omni.attenuation = -1.0f / 100.0f;  // d2 * k + 1 = 0 at distance 10
  EXPECT_EQ(omni.intensityAt({0, 0, 10}, {0, 0, 1}), 0.0f);
  Spotlight spot;
  spot.objectDirection = {0, 0, 1};
  spot.attenuation = -1.0f / 100.0f;
  EXPECT_EQ(spot.intensityAt({0, 0, 10}, {0, 0, 1}), 0.0f);
  EXPECT_EQ(spot.intensityAt({0, 0, 1}, {0, 0, 0}), 0.0f);  // a zero normal
  EXPECT_EQ(omni.intensityAt({std::nanf(""), 0, 0}, {0, 0, 1}), 0.0f);
}

TEST(Light, SpotLightReadsItsOwnDirectionWithinTheCone) {
  Spotlight light;
  light.placeInObjectSpace({0, 0, 0}, {0, 0, 0}, kIdentity);
  EXPECT_EQ(light.intensityAt({0, 0, 0}, {0, 0, 1}), 1.0f);  // distance 0 is lit
  EXPECT_EQ(light.intensityAt({0, 0, 0}, {0, 0, -1}), 0.0f);
  // The direction from the light to the point plays no part.
  EXPECT_FLOAT_EQ(light.intensityAt({0, 10, 0}, {0, 0, 1}), 1.0f / 101.0f);
  // b above the cone is dark; b equal to it is lit.
  light.cone = 0.5f;
  EXPECT_EQ(light.intensityAt({0, 0, 0}, {0, 0, 1}), 0.0f);
  EXPECT_EQ(light.intensityAt({0, 0, 0}, {0, 0, 0.5f}), 0.5f);
  light.cone = 1.5f;
  EXPECT_EQ(light.intensityAt({0, 0, 257}, {0, 0, 1}), 0.0f);  // out of range
}
