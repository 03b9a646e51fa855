#pragma once
// Rotations, scaled rotations and the camera's view transform: nine floats
// stored row by row. Vectors are rows multiplied on the left (v' = v * M), so
// row i is the image of the i-th unit axis, and transforming by A then by B
// is the one matrix A * B. Every product and sum rounds to float in the order
// written (this folder is compiled with contraction off).
#include "core/Vector3.h"

struct Matrix3 {
  float m[3][3] = {};

  static Matrix3 identity();
  static Matrix3 fromRows(const Vector3& row0, const Vector3& row1, const Vector3& row2);
  // The rotation of the angles a (radians): turns first about y by a.y, then
  // about x by a.z, last about z by a.x (the components do not match the axes).
  static Matrix3 fromEuler(const Vector3& angles);

  Matrix3 transposed() const;
  // Component j = (v.x * m[0][j] + v.y * m[1][j]) + v.z * m[2][j]; inline, as
  // the per-vertex passes call it once per vertex.
  Vector3 transform(const Vector3& v) const {
    return {(v.x * m[0][0] + v.y * m[1][0]) + v.z * m[2][0], (v.x * m[0][1] + v.y * m[1][1]) + v.z * m[2][1],
            (v.x * m[0][2] + v.y * m[1][2]) + v.z * m[2][2]};
  }
  // This matrix followed by `next`: each row transformed by `next`.
  Matrix3 operator*(const Matrix3& next) const;

  Vector3 row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
  bool operator==(const Matrix3& o) const = default;
};
