#pragma once
// The value logic of the random, clip and moverslist mover kinds, apart from
// the Mover class: argument reading, the arithmetic of each value type (int,
// float, Vector2, Vector3) and the checks that keep a script from making a
// kind loop or write past its arrays. The mover kinds hold the generator,
// the sources and the references; these functions do the rest.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "core/AnimatedValue.h"
#include "core/Error.h"

// ---- random: a value drawn between two bounds and held for a period ----

// min + g * (max - min) for a draw g in [0, 1): floats in double, rounded
// once; ints trunc(g * float(max - min) + float(min)) with the difference in
// wrapping 32-bit arithmetic; vectors with one g for every component. The
// upper bound is never reached.
int randomValue(int min, int max, float g);
float randomValue(float min, float max, float g);
Vector2 randomValue(const Vector2& min, const Vector2& max, float g);
Vector3 randomValue(const Vector3& min, const Vector3& max, float g);

// Reads "[" min "," max "," period "]"; the three are stored only once the
// closing "]" is read, so a malformed list changes nothing.
template <class T>
void readRandomArguments(Tokenizer& tokens, T& min, T& max, float& period) {
  tokens.expect("[");
  const T newMin = readAnimatedValue<T>(tokens);
  tokens.expect(",");
  const T newMax = readAnimatedValue<T>(tokens);
  tokens.expect(",");
  const float newPeriod = tokens.readFloat();
  tokens.expect("]");
  min = newMin;
  max = newMax;
  period = newPeriod;
}

// ---- clip: another mover's value limited or wrapped into a range ----

// The codes are the script's: none 0, clamp 1, wrap 2.
enum class ClipMode { None = 0, Clamp = 1, Wrap = 2 };

// The clip mode words, in the order a token is compared with them.
struct ClipModeWord {
  std::string_view word;
  ClipMode mode;
};
std::span<const ClipModeWord> clipModeWords();

// Reads "wrap", "clamp" or "none" (exact, case-sensitive); any other word
// throws "<position>: wrong keyword must be clamp,wrap or none".
ClipMode readClipMode(Tokenizer& tokens);

// Wrapping needs a range: throws "<position>: MoverClip::parse: wrap needs max
// above min" in wrap mode when any component's max is not above its min.
template <class T>
void checkClipRange(const Tokenizer& tokens, const T& min, const T& max, ClipMode mode) {
  if (mode != ClipMode::Wrap) return;
  if (!allComponents([](auto lo, auto hi) { return hi > lo; }, min, max))
    throw error(tokens.where() + ": MoverClip::parse: wrap needs max above min");
}

// Each component on its own, x then y then z. none: v. clamp: min below min,
// max above max. wrap (max above min, see checkClipRange): v brought into
// [min, max) with a remainder, so any value takes one step; ints exactly, in
// 64 bits; a float that is not finite wraps to min.
int clipValue(int v, int min, int max, ClipMode mode);
float clipValue(float v, float min, float max, ClipMode mode);
Vector2 clipValue(const Vector2& v, const Vector2& min, const Vector2& max, ClipMode mode);
Vector3 clipValue(const Vector3& v, const Vector3& min, const Vector3& max, ClipMode mode);

// ---- moverslist: a weighted sum of up to eight movers ----

inline constexpr int kMoversListCapacity = 8;

// The weights and the number of entries of a list; the mover kind keeps the
// movers themselves, in the same order.
struct MoversListEntries {
  std::array<float, kMoversListCapacity> weights{};
  int count = 0;
};

// Reads "[" "(" name "," weight ")" { "," "(" name "," weight ")" } "]" into
// `list`, which it empties first (a modification replaces the whole list).
// bind(index, name) is called right after each name is read: the caller
// looks the mover up and keeps it as entry `index`. Throws `error` with the
// position: "<position>: MoversList::parse: more than 8 movers" for a ninth
// entry, "<position>: ResourceMovers<MoversList>: parse error" for a token
// other than "," or "]" after an entry.
template <class Bind>
void parseMoversList(Tokenizer& tokens, MoversListEntries& list, Bind&& bind) {
  list.count = 0;
  tokens.expect("[");
  for (;;) {
    tokens.expect("(");
    if (list.count == kMoversListCapacity)  // reported at the extra entry
      throw error(tokens.where() + ": MoversList::parse: more than " + std::to_string(kMoversListCapacity) +
                  " movers");
    bind(list.count, tokens.readToken());
    tokens.expect(",");
    list.weights[list.count] = tokens.readFloat();
    tokens.expect(")");
    ++list.count;
    const std::string separator = tokens.readToken();
    if (separator == "]") return;
    if (separator != ",") throw error(tokens.where() + ": ResourceMovers<MoversList>: parse error");
  }
}

// One step of the weighted sum: the first term alone, then each further term
// added to the running sum. Floats w * v rounded, then w * v + s rounded;
// ints trunc(float(v) * w), then trunc(float(v) * w + float(s)), truncated
// after every term; vectors per component in float.
int firstWeightedTerm(int v, float w);
float firstWeightedTerm(float v, float w);
Vector2 firstWeightedTerm(const Vector2& v, float w);
Vector3 firstWeightedTerm(const Vector3& v, float w);
int addWeightedTerm(int sum, int v, float w);
float addWeightedTerm(float sum, float v, float w);
Vector2 addWeightedTerm(const Vector2& sum, const Vector2& v, float w);
Vector3 addWeightedTerm(const Vector3& sum, const Vector3& v, float w);

// The weighted sum of the list, with valueOf(index) the value of entry index
// (read in list order). Throws `error` "MoverList is empty !" for no entries.
template <class T, class ValueOf>
T weightedSum(const MoversListEntries& list, ValueOf&& valueOf) {
  if (list.count <= 0) throw error("MoverList is empty !");
  T sum = firstWeightedTerm(valueOf(0), list.weights[0]);
  for (int k = 1; k < list.count; ++k) sum = addWeightedTerm(sum, valueOf(k), list.weights[k]);
  return sum;
}
