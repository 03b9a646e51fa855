/*
 * Holds the arithmetic of random values, clipping and weighted sums, with one overload per value
 * type and no state. A clip goes from clipValue to clipComponent, once for a number and once per
 * component for a vector, and on to wrapComponent when the mode is wrap. A weighted sum is built a
 * term at a time, the caller passing the running sum back in.
 */
#include "animation/MoverKindValues.h"

#include <cmath>
#include <cstdint>

#include "core/FloatConversion.h"

namespace {
// In 64 bits the range and the offset are exact, whatever the bounds.
int wrapComponent(int v, int min, int max) {
  const int64_t range = static_cast<int64_t>(max) - min;
  if (range <= 0) return v;  // refused at parse; keeps the remainder defined
  // The remainder takes the sign of the offset: for v = -3 in 0 to 10 it is -3, and adding the
  // range gives 7. v = 10 gives 0, so max itself is never returned.
  int64_t offset = (static_cast<int64_t>(v) - min) % range;
  if (offset < 0) offset += range;
  return static_cast<int>(min + offset);
}

float wrapComponent(float v, float min, float max) {
  const float range = max - min;
  double offset = std::fmod(static_cast<double>(v) - min, static_cast<double>(range));
  // A zero range or an infinite v makes fmod return NaN, which ends here as min.
  if (!std::isfinite(offset)) return min;
  if (offset < 0.0) offset += range;
  const float wrapped = static_cast<float>(min + offset);
  return wrapped < max ? wrapped : min;  // rounding may land on max itself
}

template <class S>
S clipComponent(S v, S min, S max, ClipMode mode) {
  switch (mode) {
    case ClipMode::None:
      return v;
    case ClipMode::Clamp:
      return v < min ? min : (v > max ? max : v);
    case ClipMode::Wrap:
      return wrapComponent(v, min, max);
  }
  // Reached only by a mode outside the three cases; the value passes unchanged.
  return v;
}

// Each component meets its own bounds: (12, 3) wrapped into (0, 0) to (10, 10) gives (2, 3).
template <class V>
V clipVector(const V& v, const V& min, const V& max, ClipMode mode) {
  return mapComponents([mode](float c, float lo, float hi) { return clipComponent(c, lo, hi, mode); }, v, min,
                       max);
}
}  // namespace

// With min 0, max 3 and g = 0.99 the sum is 2.97, which truncates to 2, so max is not reached
// while g stays well below 1.
int randomValue(int min, int max, float g) {
  return truncToInt(g * static_cast<float>(wrappingSub(max, min)) + static_cast<float>(min));
}
float randomValue(float min, float max, float g) {
  return static_cast<float>(min + static_cast<double>(g) * (static_cast<double>(max) - min));
}
Vector2 randomValue(const Vector2& min, const Vector2& max, float g) { return min + (max - min) * g; }
Vector3 randomValue(const Vector3& min, const Vector3& max, float g) { return min + (max - min) * g; }

namespace {
constexpr ClipModeWord kClipModeWords[] = {
    {"wrap", ClipMode::Wrap},
    {"clamp", ClipMode::Clamp},
    {"none", ClipMode::None},
};
}  // namespace

std::span<const ClipModeWord> clipModeWords() { return kClipModeWords; }

ClipMode readClipMode(Tokenizer& tokens) {
  const std::string word = tokens.readToken();
  for (const ClipModeWord& entry : kClipModeWords)
    if (word == entry.word) return entry.mode;
  throw error(tokens.where() + ": wrong keyword must be clamp,wrap or none");
}

int clipValue(int v, int min, int max, ClipMode mode) { return clipComponent(v, min, max, mode); }
float clipValue(float v, float min, float max, ClipMode mode) { return clipComponent(v, min, max, mode); }
Vector2 clipValue(const Vector2& v, const Vector2& min, const Vector2& max, ClipMode mode) {
  return clipVector(v, min, max, mode);
}
Vector3 clipValue(const Vector3& v, const Vector3& min, const Vector3& max, ClipMode mode) {
  return clipVector(v, min, max, mode);
}

int firstWeightedTerm(int v, float w) { return truncToInt(static_cast<float>(v) * w); }
float firstWeightedTerm(float v, float w) { return static_cast<float>(static_cast<double>(w) * v); }
Vector2 firstWeightedTerm(const Vector2& v, float w) { return v * w; }
Vector3 firstWeightedTerm(const Vector3& v, float w) { return v * w; }

int addWeightedTerm(int sum, int v, float w) {
  return truncToInt(static_cast<float>(v) * w + static_cast<float>(sum));
}
float addWeightedTerm(float sum, float v, float w) {
  return static_cast<float>(static_cast<double>(w) * v + sum);
}
Vector2 addWeightedTerm(const Vector2& sum, const Vector2& v, float w) { return sum + v * w; }
Vector3 addWeightedTerm(const Vector3& sum, const Vector3& v, float w) { return sum + v * w; }
