/*
 * Keeps a held resource name and its Repository reference in step: counted_ is true only between a
 * successful reference and the release that undoes it, so a second release does nothing.
 */
#include "core/SymbolReference.h"

#include "core/Error.h"
#include "core/Repository.h"
#include "core/Tokenizer.h"

void SymbolReference::take(Tokenizer& tokens) {
  if (tokens.atEnd() || tokens.atDelimiter())
    throw error(tokens.where() + ": expecting a value, the token was '" + tokens.tokenText() + "'");
  const std::string& token = tokens.token();
  // If create or modify throws below, the old name stays held but is no longer counted.
  release();
  if (token == "create")
    hold(repository().create(tokens));
  else if (token == "modify")
    hold(repository().modify(tokens));
  else
    hold(token);
}

void SymbolReference::hold(std::string_view name) {
  release();
  name_.assign(name.data(), name.size());
  counted_ = repository().reference(name_);
}

void SymbolReference::nameUncounted(std::string_view name) {
  release();
  name_.assign(name.data(), name.size());
}

void SymbolReference::release() {
  if (counted_) repository().unreference(name_);
  counted_ = false;
}
