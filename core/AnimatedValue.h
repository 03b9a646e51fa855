#pragma once
// What the four animated value types (int, float, Vector2, Vector3) share:
// reading one from script text, applying a scalar operation component by
// component, and the 32-bit int arithmetic that wraps instead of overflowing
// (script values may be anything, and signed overflow is undefined).
#include <cstdint>
#include <type_traits>

#include "core/Vector2.h"
#include "core/Tokenizer.h"
#include "core/Vector3.h"

// Reads a T with the value type's reader: readInt, readFloat, readVector2, readVector3.
template <class T>
T readAnimatedValue(Tokenizer& tokens) {
  if constexpr (std::is_same_v<T, int>) return tokens.readInt();
  else if constexpr (std::is_same_v<T, float>) return tokens.readFloat();
  else if constexpr (std::is_same_v<T, Vector2>) return tokens.readVector2();
  else {
    static_assert(std::is_same_v<T, Vector3>, "an animated value is int, float, Vector2 or Vector3");
    return tokens.readVector3();
  }
}

// A T whose every component is `v` (for ints, `v` is a whole constant such as a range limit).
template <class T>
T everyComponent(float v) {
  if constexpr (std::is_same_v<T, int>) return static_cast<int>(v);
  else if constexpr (std::is_same_v<T, float>) return v;
  else if constexpr (std::is_same_v<T, Vector2>) return Vector2(v, v);
  else return Vector3(v, v, v);
}

// f applied to the components of the same rank, x then y (then z); a scalar is its own component.
template <class F, class... Rest>
int mapComponents(F&& f, int a, Rest... rest) {
  return f(a, rest...);
}
template <class F, class... Rest>
float mapComponents(F&& f, float a, Rest... rest) {
  return f(a, rest...);
}
template <class F, class... Rest>
Vector2 mapComponents(F&& f, const Vector2& a, const Rest&... rest) {
  return {f(a.x, rest.x...), f(a.y, rest.y...)};  // a braced list evaluates left to right
}
template <class F, class... Rest>
Vector3 mapComponents(F&& f, const Vector3& a, const Rest&... rest) {
  return {f(a.x, rest.x...), f(a.y, rest.y...), f(a.z, rest.z...)};
}

// True when pred holds for every pair of components of the same rank.
template <class P>
bool allComponents(P&& pred, int a, int b) {
  return pred(a, b);
}
template <class P>
bool allComponents(P&& pred, float a, float b) {
  return pred(a, b);
}
template <class P>
bool allComponents(P&& pred, const Vector2& a, const Vector2& b) {
  return pred(a.x, b.x) && pred(a.y, b.y);
}
template <class P>
bool allComponents(P&& pred, const Vector3& a, const Vector3& b) {
  return pred(a.x, b.x) && pred(a.y, b.y) && pred(a.z, b.z);
}

// 32-bit two's-complement arithmetic, modulo 2^32.
inline uint32_t asUnsigned(int value) { return static_cast<uint32_t>(value); }
inline int asSigned(uint32_t value) { return static_cast<int>(value); }
inline int wrappingSub(int a, int b) { return asSigned(asUnsigned(a) - asUnsigned(b)); }
