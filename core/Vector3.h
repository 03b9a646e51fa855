#pragma once
// Three floats: positions, directions, Euler angles and colours (0 to 255 per
// channel). All arithmetic is single precision.
#include <iosfwd>

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  Vector3() = default;
  Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator*(float f) const { return {x * f, y * f, z * f}; }
  Vector3& operator+=(const Vector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator*=(float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }
  Vector3 cross(const Vector3& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
  float squaredLength() const { return x * x + y * y + z * z; }
  bool operator==(const Vector3& o) const = default;
};

// Writes "(x,y,z)" with no blanks, floats in the stream's default notation.
std::ostream& operator<<(std::ostream& out, const Vector3& v);
