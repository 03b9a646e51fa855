/*
 * Turns a script keyword into a mover of the right class. One table per value type, kMoverKinds,
 * feeds creation, the manual text and callers of moverKinds, so a kind added as a row shows up in
 * all three. A second table pairs each script type name with its createMover and documentMover.
 * The chosen mover parses its own arguments before it is wrapped as a resource.
 */
#include "animation/MoverFactory.h"

#include <ostream>

#include "animation/AnalyticMovers.h"
#include "animation/DerivedMovers.h"
#include "core/Error.h"
#include "core/Tokenizer.h"

namespace {
// Returning the base pointer gives the makers of one value type the same signature, so they fit
// the function pointer in a row.
template <class Kind>
std::unique_ptr<Mover<typename Kind::Value>> makeKind() {
  return std::make_unique<Kind>();
}

template <class T>
constexpr MoverKindRow<T> kMoverKinds[] = {
    {"pivot", "syntax : [value]", &makeKind<MoverPivot<T>>},
    {"linear", "syntax : [begin,end,(float)speed]", &makeKind<MoverLinear<T>>},
    {"coslerp", "syntax : [begin,end,(float)speed]", &makeKind<MoverCoslerp<T>>},
    {"sigmoid", "syntax : [begin,end,(float)speed]", &makeKind<MoverSigmoid<T>>},
    {"sound", "syntax : [begin,end]", &makeKind<MoverSound<T>>},
    {"sinus", "syntax: [source,axis,(float)speed]", &makeKind<MoverSinus<T>>},
    {"lissajou", "syntax: [pulseC,pulseS,amplC,amplS,phase]", &makeKind<MoverLissajou<T>>},
    {"random", "syntax: [min,max(up bound never reached),period]", &makeKind<MoverRandom<T>>},
    {"keytrack", "syntax: [interpolation_method,keytrack_symbol,(float)speed]", &makeKind<MoverKeytrack<T>>},
    {"clip", "syntax: [min, max, mover, clamp/wrap/none]", &makeKind<MoverClip<T>>},
    {"moverslist", "syntax: [(mover symbol,weight),...]", &makeKind<MoversList<T>>},
};

constexpr ResourceTypeEntry kMoverTypes[] = {
    {MoverValue<int>::kScriptType, &createMover<int>, &documentMover<int>},
    {MoverValue<float>::kScriptType, &createMover<float>, &documentMover<float>},
    {MoverValue<Vector2>::kScriptType, &createMover<Vector2>, &documentMover<Vector2>},
    {MoverValue<Vector3>::kScriptType, &createMover<Vector3>, &documentMover<Vector3>},
};
}  // namespace

template <class T>
std::span<const MoverKindRow<T>> moverKinds() {
  return kMoverKinds<T>;
}

template <class T>
std::unique_ptr<Resource> createMover(Tokenizer& tokens) {
  tokens.expect("=");
  // The keyword stays the current token through the search, so the error after the loop can still
  // name it.
  tokens.nextToken();
  for (const MoverKindRow<T>& kind : kMoverKinds<T>) {
    if (tokens.token() == kind.keyword) {
      // The mover is owned before it parses, so it is freed if parse throws.
      std::unique_ptr<Mover<T>> mover = kind.make();
      mover->parse(tokens);
      return std::make_unique<ResourceOwner<Mover<T>>>(std::move(mover));
    }
  }
  throw error(tokens.where() + ": unknow mover keyword : " + tokens.token());
}

template <class T>
void documentMover(std::ostream& out) {
  out << std::endl;
  for (const MoverKindRow<T>& kind : kMoverKinds<T>) out << "        " << kind.keyword << ' ' << kind.syntax << std::endl;
}

std::span<const ResourceTypeEntry> moverResourceTypes() { return kMoverTypes; }

// The template bodies are visible only in this source file, so a further value type needs its own
// line below, or its users fail to link.
#define DEMOPLAYER_DEFINE_MOVER_TYPE(T)                                     \
  template std::span<const MoverKindRow<T>> moverKinds<T>();                \
  template std::unique_ptr<Resource> createMover<T>(Tokenizer & tokens);    \
  template void documentMover<T>(std::ostream & out)
DEMOPLAYER_DEFINE_MOVER_TYPE(int);
DEMOPLAYER_DEFINE_MOVER_TYPE(float);
DEMOPLAYER_DEFINE_MOVER_TYPE(Vector2);
DEMOPLAYER_DEFINE_MOVER_TYPE(Vector3);
