#pragma once
// The four mover script types (Integer, Float, Vector2, Vector3) and their
// kinds. Creation text: "=" then a kind keyword (exact, case-sensitive) and
// the kind's arguments; an unknown keyword throws
// "<position>: unknow mover keyword : <keyword>".
//
// Adding a kind: write its Mover<T> class for the four value types, then put
// its maker in its row of moverKinds (the rows, in the manual's order, carry
// the keyword and the manual's syntax text; a row without a maker is a kind
// that is not built yet, and the factory treats its keyword as unknown).
#include <iosfwd>
#include <memory>
#include <span>
#include <string_view>

#include "animation/Mover.h"
#include "core/Resource.h"

template <class T>
struct MoverKindRow {
  std::string_view keyword;
  std::string_view syntax;
  std::unique_ptr<Mover<T>> (*make)();  // null: not built yet
};

template <class T>
std::span<const MoverKindRow<T>> moverKinds();

// The factory of a mover type: a ResourceOwner<Mover<T>> of the kind read.
template <class T>
std::unique_ptr<Resource> createMover(Tokenizer& tokens);
// The manual text: a line end, then "        <keyword> <syntax>" per kind.
template <class T>
void documentMover(std::ostream& out);

// The rows Integer, Float, Vector2, Vector3.
std::span<const ResourceTypeEntry> moverResourceTypes();
