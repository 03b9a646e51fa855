#pragma once
// An animated value of type int, float, Vector2 or Vector3 (script types
// Integer, Float, Vector2, Vector3). Each kind (pivot, linear, ...) derives
// from Mover<T> and gives `evaluate` (the value at a time; it must not touch
// the cache and must not allocate) and `parse` (reads the kind's arguments).
//
// Everything reads a mover through `valueAt`, which evaluates at most once per
// distinct time: the time is stored before evaluating, so a mover reached again
// through its own sources during an evaluation gets its previous value. A time
// with the same bits as the cached one is the same time, so a NaN time hits
// the cache like any other and a cycle of movers ends at NaN too. Evaluations
// nest (a clip reads its source, which reads its own...): past
// kMaxMoverDepth nested evaluations valueAt throws MoverChainTooDeep.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/AnimatedValue.h"
#include "core/Error.h"
#include "core/Resource.h"
#include "core/Tokenizer.h"
#include "core/TypeName.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

// The script type keyword of each value type (values are read with
// readAnimatedValue<T>, core/AnimatedValue.h).
template <class T>
struct MoverValue;
template <>
struct MoverValue<int> {
  static constexpr std::string_view kScriptType = "Integer";
};
template <>
struct MoverValue<float> {
  static constexpr std::string_view kScriptType = "Float";
};
template <>
struct MoverValue<Vector2> {
  static constexpr std::string_view kScriptType = "Vector2";
};
template <>
struct MoverValue<Vector3> {
  static constexpr std::string_view kScriptType = "Vector3";
};

// Deep enough for any real chain of movers; shallow enough that the stack of
// the normal and the sanitizer build holds it many times over.
constexpr int kMaxMoverDepth = 256;

// "Mover::valueAt: mover chain too deep (at most 256)"; the reader that
// started the evaluation adds the name it read.
class MoverChainTooDeep : public error {
 public:
  MoverChainTooDeep()
      : error("Mover::valueAt: mover chain too deep (at most " + std::to_string(kMaxMoverDepth) + ")") {}
};

// The evaluations under way, across every mover of every value type.
inline int& moverEvaluationDepth() {
  static int depth = 0;
  return depth;
}

template <class T>
class Mover {
 public:
  using Value = T;

  virtual ~Mover() = default;

  T valueAt(float t) {
    if (hasCachedValue &&
        (t == cachedTime || std::bit_cast<uint32_t>(t) == std::bit_cast<uint32_t>(cachedTime)))
      return cachedValue;
    int& depth = moverEvaluationDepth();
    if (depth >= kMaxMoverDepth) throw MoverChainTooDeep();
    cachedTime = t;
    hasCachedValue = true;
    ++depth;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth};
    cachedValue = evaluate(t);
    return cachedValue;
  }

  virtual T evaluate(float t) = 0;
  virtual void parse(Tokenizer& tokens) = 0;

  // The cache starts empty: the first read evaluates, whatever its time.
  // The value is zero until then, which is what a mover reached again
  // through its own sources during its first evaluation gets.
  T cachedValue{};
  float cachedTime = -1.0f;
  bool hasCachedValue = false;
};

// The `modify` command on a mover re-reads its arguments (the kind stays).
template <class T>
struct ResourceModify<Mover<T>> {
  static void modify(Mover<T>& mover, Tokenizer& tokens) { mover.parse(tokens); }
};

// Explicit instantiation of a mover kind template for the four value types:
// DECLARE in the kind's header, DEFINE in its .cpp.
#define DEMOPLAYER_DECLARE_MOVER_KIND(Kind) \
  extern template class Kind<int>;          \
  extern template class Kind<float>;        \
  extern template class Kind<Vector2>;      \
  extern template class Kind<Vector3>
#define DEMOPLAYER_DEFINE_MOVER_KIND(Kind) \
  template class Kind<int>;                \
  template class Kind<float>;              \
  template class Kind<Vector2>;            \
  template class Kind<Vector3>
