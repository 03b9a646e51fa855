#include "core/SymbolReference.h"

#include "core/Repository.h"
#include "core/Tokenizer.h"

void SymbolReference::take(Tokenizer& tokens, const std::string& token) {
  release();
  if (token == "create")
    name_ = repository().create(tokens);
  else if (token == "modify")
    name_ = repository().modify(tokens);
  else
    name_ = token;
  counted_ = repository().reference(name_);
}

void SymbolReference::release() {
  if (counted_) repository().unreference(name_);
  counted_ = false;
}
