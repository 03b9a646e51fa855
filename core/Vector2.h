#pragma once
// Two floats: the value type of Vector2 movers, tracks and parameters.
#include <iosfwd>

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  Vector2() = default;
  Vector2(float x_, float y_) : x(x_), y(y_) {}

  Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  Vector2 operator*(float f) const { return {x * f, y * f}; }
  bool operator==(const Vector2& o) const = default;
};

// Writes "(x,y)" with no blanks, floats in the stream's default notation.
std::ostream& operator<<(std::ostream& out, const Vector2& v);
