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
//
// A `modify` that makes a mover reach itself through its sources (a clip or
// a moverslist naming it, directly or through others) logs the cycle, since
// such a mover never changes by itself: inside the cycle it reads its value
// of the previous time, 0 at first.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

  // The movers it reads through valueAt (a clip's source, a moverslist's
  // entries), each with the name it was given; none for the other kinds.
  struct Source {
    Mover<T>* mover;
    std::string_view name;
  };
  virtual int sourceCount() const { return 0; }
  virtual Source sourceAt(int) const { return {nullptr, {}}; }

  // The cache starts empty: the first read evaluates, whatever its time.
  // The value is zero until then, which is what a mover reached again
  // through its own sources during its first evaluation gets.
  T cachedValue{};
  float cachedTime = -1.0f;
  bool hasCachedValue = false;
};

// The names along a way from `mover` through its sources back to itself,
// the mover's own name last ({"m"} for a list of ( m , 1 ), {"n", "m"} for
// m -> n -> m); empty when it does not reach itself. Each mover is looked at
// once, so shared sources cost nothing more.
template <class T>
std::vector<std::string_view> sourceCycleOf(const Mover<T>& mover) {
  struct Visit {
    const Mover<T>* mover;
    int next;  // its next source to look at
  };
  std::vector<Visit> path{{&mover, 0}};
  std::vector<std::string_view> names;  // names[k]: the source leading to path[k + 1]
  std::unordered_set<const Mover<T>*> seen{&mover};
  while (!path.empty()) {
    Visit& at = path.back();
    if (at.next == at.mover->sourceCount()) {
      path.pop_back();
      if (!names.empty()) names.pop_back();
      continue;
    }
    const typename Mover<T>::Source source = at.mover->sourceAt(at.next++);
    if (source.mover == &mover) {
      names.push_back(source.name);
      return names;
    }
    if (source.mover == nullptr || !seen.insert(source.mover).second) continue;
    names.push_back(source.name);
    path.push_back({source.mover, 0});
  }
  return {};
}

// Logs "<position>: mover m reads itself (m -> n -> m): ..." for a cycle
// of sourceCycleOf.
void logMoverCycle(const Tokenizer& tokens, const std::vector<std::string_view>& cycle);

// The `modify` command on a mover re-reads its arguments (the kind stays),
// then logs a cycle the new arguments close.
template <class T>
struct ResourceModify<Mover<T>> {
  static void modify(Mover<T>& mover, Tokenizer& tokens) {
    mover.parse(tokens);
    if (mover.sourceCount() == 0) return;
    const std::vector<std::string_view> cycle = sourceCycleOf(mover);
    if (!cycle.empty()) logMoverCycle(tokens, cycle);
  }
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
