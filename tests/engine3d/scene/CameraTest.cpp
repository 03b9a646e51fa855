/*
 * Checks the view matrix and camera position that Camera::setup writes into a Fustrum. The aspect
 * is an input read from that Fustrum, so it has to be set before the call. The expected axes show
 * the conventions: the right axis is the line of sight crossed with an up axis, the down axis is
 * the line of sight crossed with the right axis, and both are scaled by k.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine3d/scene/Camera.h"
#include "engine3d/scene/Fustrum.h"

namespace {
constexpr float kTolerance = 1e-6f;

// The view's columns: right axis times k, down axis times k * aspect, line of sight.
struct ViewColumns {
  Vector3 x, y, f;
};
ViewColumns columnsOf(const Matrix3& view) {
  // transform multiplies a point by the matrix column by column, so each axis is gathered down the
  // rows.
  return {{view.m[0][0], view.m[1][0], view.m[2][0]},
          {view.m[0][1], view.m[1][1], view.m[2][1]},
          {view.m[0][2], view.m[1][2], view.m[2][2]}};
}

void expectNear(const Vector3& got, const Vector3& want, float tolerance = kTolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

Fustrum setUp(const Camera& camera, float aspect = 1.0f) {
  Fustrum fustrum;
  fustrum.aspect = aspect;
  camera.setup(fustrum);
  return fustrum;
}
}  // namespace

TEST(Camera, ANewCameraLooksDownMinusZFrom256) {
  const Camera camera;
  EXPECT_EQ(camera.position, Vector3(0, 0, 256));
  EXPECT_EQ(camera.lookat, Vector3(0, 0, 0));
  EXPECT_EQ(camera.fov, 1.0471976f);
  EXPECT_EQ(camera.roll, 0.0f);
  const Fustrum fustrum = setUp(camera, 1.5f);
  EXPECT_EQ(fustrum.cameraPosition, Vector3(0, 0, 256));
  // The cotangent of 30 degrees, half the default field of view of 60.
  const float k = 1.7320508f;
  // r = (1, 0, 0), v = (0, -1, 0), f = (0, 0, -1); the aspect scales the second column.
  const Matrix3 want = Matrix3::fromRows({k, 0, 0}, {0, -k * 1.5f, 0}, {0, 0, -1});
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(fustrum.view.m[i][j], want.m[i][j]) << i << "," << j;
  // A world point right of the look-at point is drawn right of the centre, one above it below.
  const Vector3 right = fustrum.view.transform(Vector3(10, 0, 0) - camera.position);
  EXPECT_GT(right.x, 0.0f);
  EXPECT_FLOAT_EQ(right.z, 256.0f);
  EXPECT_LT(fustrum.view.transform(Vector3(0, 10, 0) - camera.position).y, 0.0f);
}

TEST(Camera, KIsTheCotangentOfHalfTheFieldOfView) {
  struct Case {
    float fov, k;
  };
  // Half angles of 30, 45 and 90 degrees. At 90 the cotangent is 0, which float rounding reaches
  // only within the tolerance.
  const Case cases[] = {{1.0471976f, 1.7320508f}, {1.5707964f, 1.0f}, {3.1415927f, 0.0f}};
  for (const Case& c : cases) {
    Camera camera;
    camera.fov = c.fov;
    EXPECT_NEAR(setUp(camera).view.m[0][0], c.k, 1e-6f) << c.fov;
  }
}

TEST(Camera, LookingAlongMinusYTakesTheXAxisAsUp) {
  Camera camera;
  camera.position = {0, 256, 0};
  camera.fov = 1.5707964f;  // k = 1
  const ViewColumns c = columnsOf(setUp(camera).view);
  expectNear(c.f, {0, -1, 0});
  expectNear(c.x, {0, 0, 1});   // r
  expectNear(c.y, {-1, 0, 0});  // v
}

TEST(Camera, PitchShrinksThePicture) {
  Camera camera;
  camera.position = {0, 0, 0};
  camera.lookat = {0, 1, 1};
  camera.fov = 1.5707964f;
  const ViewColumns c = columnsOf(setUp(camera).view);
  expectNear(c.f, {0, 0.70710677f, 0.70710677f});
  // The right axis keeps the length of the cross product, 0.7071 at a pitch of 45 degrees, and is
  // not scaled back to 1. The down axis inherits that length, hence a squared length of 0.5.
  expectNear(c.x, {-0.70710677f, 0, 0});
  EXPECT_NEAR(c.y.squaredLength(), 0.5f, 1e-6f);
}

TEST(Camera, RollExchangesTheAxes) {
  Camera camera;
  camera.fov = 1.5707964f;
  camera.roll = 1.5707964f;
  const ViewColumns c = columnsOf(setUp(camera).view);
  expectNear(c.x, {0, -1, 0});  // x = v
  expectNear(c.y, {-1, 0, 0});  // y = -r
}

TEST(Camera, NoLineOfSightGivesAViewOfZeros) {
  const float inf = std::numeric_limits<float>::infinity();
  // No distance, an infinite distance, and a finite one of 2e30 whose square overflows a float.
  const Vector3 positions[][2] = {{{5, 5, 5}, {5, 5, 5}}, {{0, 0, inf}, {0, 0, 0}}, {{0, 0, 1e30f}, {0, 0, -1e30f}}};
  for (const auto& pair : positions) {
    Camera camera;
    camera.position = pair[0];
    camera.lookat = pair[1];
    Fustrum fustrum;
    // Starting from the identity proves that setup writes the zeros itself.
    fustrum.view = Matrix3::identity();
    camera.setup(fustrum);
    EXPECT_EQ(fustrum.view, Matrix3{});
    EXPECT_EQ(fustrum.cameraPosition, pair[0]);
    // Every point is at camera depth 0, in front of the near plane.
    EXPECT_EQ(fustrum.view.transform({1, 2, 3}).z, 0.0f);
  }
}

TEST(Fustrum, ANewFustrumHasNearAndAspectOne) {
  const Fustrum fustrum;
  EXPECT_EQ(fustrum.near, 1.0f);
  EXPECT_EQ(fustrum.aspect, 1.0f);
  EXPECT_EQ(fustrum.interpolator, AttributeInterpolator::none);
}
