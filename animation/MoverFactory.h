#pragma once
// The four mover script types (Integer, Float, Vector2, Vector3) and their
// kinds. Creation text: "=" then a kind keyword (exact, case-sensitive) and
// the kind's arguments; an unknown keyword throws
// "<position>: unknow mover keyword : <keyword>".
//
// Each kind is a Mover<T> class for the four value types with a row in
// moverKinds; the rows, in the manual's order, carry the keyword, the
// manual's syntax text and the kind's maker.
#include <iosfwd>
#include <memory>
#include <span>
#include <string_view>

#include "core/Mover.h"
#include "core/Resource.h"

template <class T>
struct MoverKindRow {
  std::string_view keyword;
  std::string_view syntax;
  std::unique_ptr<Mover<T>> (*make)();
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
