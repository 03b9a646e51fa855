#pragma once
// A key-frame track: keys (time, value) for int, float, Vector2 or Vector3
// (script types KeytrackInt, KeytrackFloat, KeytrackVector2, KeytrackVector3),
// read by keytrack movers under one of four interpolations. A track loops
// over the time of its last key, and remembers the segment its last search
// found, so a time that moves forward finds its segment in a step or two.
//
// Script text (after the "=" of the creation command):
//   "{" n "," "[" "{" time "," value "}" { "," "{" time "," value "}" } "]" "}"
// n caps the number of keys. Refused with "<position>: Keytrack::parse: ...":
// n below 1, more keys than n, and, with two keys or more, a last key time
// that is not above 0 (the loop length). Key times are expected in ascending
// order; a key whose time is not later than the one before it is kept as
// given, and the log says so ("<position>: track NAME: key 3 (time 1) is not
// later than key 2 (time 2); the keys are kept in the order given"). At a
// time t the track then reads the segment that ends at the first key after
// the first whose time is above t, from the key listed before it: a repeated
// time is a step, a key earlier than one before it is read only past that
// one. Never a read outside the keys.
//
// As resources a track is a ResourceOwner<Keytrack<T>> ("Keytrack<int>" ...
// "Keytrack<Vector3>"); it cannot be modified, and keytrack movers hold it
// as a counted reference, so it cannot be destroyed while one names it.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/Vector2.h"
#include "core/Resource.h"
#include "core/Vector3.h"

class Tokenizer;

// The codes are the script's: square 0, linear 1, spline 2, cosine 3.
enum class InterpolationType { Square = 0, Linear = 1, Spline = 2, Cosine = 3 };

// The interpolation words, in the order a token is compared with them.
struct InterpolationWord {
  std::string_view word;
  InterpolationType type;
};
std::span<const InterpolationWord> interpolationWords();

// Reads "spline", "cosine", "square" or "linear" (exact, case-sensitive); any
// other word throws "<position>: parse error: \t\tunknow InterpolationType:
// <word>, it should be spline|linear|square|cosine".
InterpolationType readInterpolationType(Tokenizer& tokens);

template <class T>
class Keytrack {
 public:
  // Reads a track (the syntax above); throws `error` with the position.
  static std::unique_ptr<Keytrack> parse(Tokenizer& tokens);

  // The value at time t (a mover's time times its speed). Linear, cosine and
  // spline on a one-key track give the key's value at once, cache untouched;
  // spline on fewer than four keys is linear. Allocates nothing.
  T interpolate(float t, InterpolationType type);

  // t brought into [0, last key time) with a remainder, so any time, however
  // far from the range, takes one step.
  float wrapTime(float t) const;
  // The segment i (from key i to key i + 1) holding the wrapped time: a forward
  // scan from the cached segment, or from 0 when t is below the cached time.
  int findSegment(float wrappedTime);
  // Where the wrapped time lies along segment i: 0 at key i, below 0 before key 0.
  float segmentFraction(int segment, float wrappedTime) const;

  int count() const { return static_cast<int>(times_.size()); }
  float time(int key) const { return times_[key]; }
  const T& value(int key) const { return values_[key]; }
  float cachedTime() const { return cachedTime_; }
  int cachedIndex() const { return cachedIndex_; }

 private:
  Keytrack() = default;

  std::vector<float> times_;
  std::vector<T> values_;
  float cachedTime_ = -1.0f;
  int cachedIndex_ = -1;  // -1: no segment searched yet
};

extern template class Keytrack<int>;
extern template class Keytrack<float>;
extern template class Keytrack<Vector2>;
extern template class Keytrack<Vector3>;

// The rows KeytrackInt, KeytrackFloat, KeytrackVector2, KeytrackVector3: the
// creation text is "=" and the track; the manual text is the same for all four.
std::span<const ResourceTypeEntry> keytrackResourceTypes();
