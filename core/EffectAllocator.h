#pragma once
// The standard allocator pair of an effect type E, for a row of a family's
// type table:  effectType<Tunnel32bpp>("Tunnel32bpp").
//
// E needs: a default constructor that declares its parameters with their
// defaults (and does nothing that can depend on a script: the manual writer
// builds a temporary E), `static constexpr std::string_view kDescription`
// (the manual's one-line text) and, when the type sets something up from its
// parameters once the creation block is read, `void setUpAfterBlock()`.
// Types that need another factory write their own create function for the row.
#include <memory>
#include <ostream>
#include <string_view>

#include "core/Error.h"
#include "core/Modifier.h"
#include "core/ReferenceManual.h"
#include "core/Resource.h"

// Builds E, reads its creation block, runs its set-up. On an error the partly
// built effect is deleted (its parameters release their names) before it
// leaves; a set-up that fails to find a name names the parameter holding it.
template <class E>
std::unique_ptr<Resource> createEffect(Tokenizer& tokens) {
  auto effect = std::make_unique<E>();
  effect->create(tokens);
  if constexpr (requires(E& e) { e.setUpAfterBlock(); }) {
    try {
      effect->setUpAfterBlock();
    } catch (error& failure) {
      noteParameterHolding(failure, *effect);
      throw;
    }
  }
  return std::make_unique<ResourceOwner<Modifier>>(std::move(effect));
}

// "Effect: <description>", then the parameters of a fresh E, then a line end.
template <class E>
void documentEffect(std::ostream& out) {
  out << "Effect: " << E::kDescription << '\n';
  E effect;
  printParameters(out, effect) << '\n';
}

template <class E>
constexpr ResourceTypeEntry effectType(std::string_view keyword) {
  return {keyword, &createEffect<E>, &documentEffect<E>};
}
