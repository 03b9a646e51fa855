/*
 * Builds the engine's row-vector matrices; identity, fromEuler and the product all assemble their
 * result through fromRows.
 */
#include "engine3d/objects/Matrix3.h"

#include <cmath>

Matrix3 Matrix3::identity() { return fromRows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}); }

Matrix3 Matrix3::fromRows(const Vector3& row0, const Vector3& row1, const Vector3& row2) {
  Matrix3 r;
  const Vector3* rows[3] = {&row0, &row1, &row2};
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] = rows[i]->x;
    r.m[i][1] = rows[i]->y;
    r.m[i][2] = rows[i]->z;
  }
  return r;
}

Matrix3 Matrix3::fromEuler(const Vector3& a) {
  const float sx = std::sin(a.x), cx = std::cos(a.x);
  const float sy = std::sin(a.y), cy = std::cos(a.y);
  const float sz = std::sin(a.z), cz = std::cos(a.z);
  // With only a.y = pi/2 the rows are about (0, 0, -1), (0, 1, 0), (1, 0, 0), so +x turns to -z.
  return fromRows({cx * cy - sx * sy * sz, sx * cy + cx * sy * sz, -sy * cz},
                  {-sx * cz, cx * cz, sz},
                  {cx * sy + sx * sz * cy, sx * sy - cx * cy * sz, cy * cz});
}

// Inverts a pure rotation only; with a uniform scale s, M times its transpose is s * s times the
// identity.
Matrix3 Matrix3::transposed() const {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
  return r;
}

Matrix3 Matrix3::operator*(const Matrix3& next) const {
  return fromRows(next.transform(row(0)), next.transform(row(1)), next.transform(row(2)));
}
