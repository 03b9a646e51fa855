/*
 * Checks the rotation matrices and vector arithmetic under the row vector convention, in which a
 * vector is multiplied from the left and the rows are the images of the axes. The order of
 * products, the transpose and the Euler table all depend on that convention. Results that pass
 * through sine and cosine are compared with a tolerance, while those from small whole numbers are
 * compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/objects/Matrix3.h"

namespace {
constexpr float kHalfPi = 1.5707964f;
// Needed because kHalfPi is rounded, so its cosine is a tiny number and not 0.
constexpr float kTolerance = 1e-6f;

void expectNear(const Vector3& got, const Vector3& want) {
  EXPECT_NEAR(got.x, want.x, kTolerance);
  EXPECT_NEAR(got.y, want.y, kTolerance);
  EXPECT_NEAR(got.z, want.z, kTolerance);
}
}  // namespace

TEST(Matrix3, ZeroAnglesGiveTheIdentity) { EXPECT_EQ(Matrix3::fromEuler({0, 0, 0}), Matrix3::identity()); }

// The components are not in axis order: x turns about z and z turns about x.
TEST(Matrix3, EachAngleComponentTurnsAboutItsOwnAxis) {
  struct Case {
    Vector3 angles, in, out;
  };
  const Case cases[] = {
      {{kHalfPi, 0, 0}, {1, 0, 0}, {0, 1, 0}},   // x component: a quarter turn about z
      {{0, kHalfPi, 0}, {1, 0, 0}, {0, 0, -1}},  // y component: about y
      {{0, 0, kHalfPi}, {0, 1, 0}, {0, 0, 1}},   // z component: about x
  };
  for (const Case& c : cases) expectNear(Matrix3::fromEuler(c.angles).transform(c.in), c.out);
}

TEST(Matrix3, TheUnitAxesGiveTheRows) {
  const Matrix3 m = Matrix3::fromRows({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  EXPECT_EQ(m.transform({1, 0, 0}), Vector3(1, 2, 3));
  EXPECT_EQ(m.transform({0, 1, 0}), Vector3(4, 5, 6));
  EXPECT_EQ(m.transform({0, 0, 1}), Vector3(7, 8, 9));
  EXPECT_EQ(m.transposed(), Matrix3::fromRows({1, 4, 7}, {2, 5, 8}, {3, 6, 9}));
}

TEST(Matrix3, FromEulerFollowsTheRowTable) {
  // Angles whose sines and cosines are all distinct, so a swapped entry shows.
  const Vector3 a{0.3f, -1.1f, 0.7f};
  // The sines and cosines are taken in float, so the expected entries carry about the same
  // rounding as the matrix.
  const float sx = std::sin(a.x), cx = std::cos(a.x), sy = std::sin(a.y), cy = std::cos(a.y);
  const float sz = std::sin(a.z), cz = std::cos(a.z);
  const Matrix3 m = Matrix3::fromEuler(a);
  const float want[3][3] = {{cx * cy - sx * sy * sz, sx * cy + cx * sy * sz, -sy * cz},
                            {-sx * cz, cx * cz, sz},
                            {cx * sy + sx * sz * cy, sx * sy - cx * cy * sz, cy * cz}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.m[i][j], want[i][j]) << i << "," << j;
}

TEST(Matrix3, ATransposedRotationUndoesIt) {
  const Matrix3 r = Matrix3::fromEuler({0.4f, 2.5f, -0.9f});
  // The transpose is the inverse only for a pure rotation; a matrix that scales by 2 would give 4
  // on the diagonal.
  const Matrix3 product = r * r.transposed();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, kTolerance);
}

TEST(Matrix3, ProductAppliesTheLeftMatrixFirst) {
  const Matrix3 turnZ = Matrix3::fromEuler({kHalfPi, 0, 0});  // x -> y
  const Matrix3 turnX = Matrix3::fromEuler({0, 0, kHalfPi});  // y -> z
  // In the first product x goes to y and then y to z. In the second the turn about x leaves the x
  // axis alone, and the turn about z then takes it to y.
  expectNear((turnZ * turnX).transform({1, 0, 0}), {0, 0, 1});
  expectNear((turnX * turnZ).transform({1, 0, 0}), {0, 1, 0});
}

TEST(Matrix3, TransformSumsTheRowsInOrder) {
  // (1e8 + 1) - 1e8 is 0 in float, while 1e8 + (1 - 1e8) is 1: the sum runs
  // x row, then y row, then z row.
  const Matrix3 m = Matrix3::fromRows({1e8f, 0, 0}, {1, 0, 0}, {-1e8f, 0, 0});
  // Floats near 1e8 are 8 apart, so adding 1 is rounded away before the last row cancels the
  // first.
  EXPECT_EQ(m.transform({1, 1, 1}).x, 0.0f);
}

TEST(Vector3Math, CrossProductsAndSquaredLength) {
  EXPECT_EQ(Vector3(1, 0, 0).cross({0, 1, 0}), Vector3(0, 0, 1));
  // Exchanging the operands flips the sign.
  EXPECT_EQ(Vector3(0, 1, 0).cross({1, 0, 0}), Vector3(0, 0, -1));
  EXPECT_EQ(Vector3(3, 4, 0).squaredLength(), 25.0f);
}
