#pragma once
// The resource name a parameter (or a mover reading another resource) holds,
// with the one reference it counts in the Repository while it names a stored
// resource. A reference is released only when it was counted, so counts never
// drift (a name that was not stored when parsed is held but not counted).
#include <string>
#include <string_view>

class Tokenizer;

class SymbolReference {
 public:
  explicit SymbolReference(std::string defaultName) : name_(std::move(defaultName)) {}
  ~SymbolReference() { release(); }
  SymbolReference(const SymbolReference&) = delete;
  SymbolReference& operator=(const SymbolReference&) = delete;

  // The current token of `tokens` was just read: "create" creates a resource
  // from the following text (Repository::create), "modify" modifies one
  // (Repository::modify), any other word is the name itself. Releases the old
  // reference first, then counts one for the new name. A delimiter ("}" of a
  // value left out) or the end of the text is no name: "<where>: expecting a
  // value, the token was '}'", the old name kept.
  void take(Tokenizer& tokens);
  // Names `name` itself (no create or modify forms): releases the old
  // reference, then counts one for `name` when it is stored. The name is
  // copied into the kept string, so holding names no longer than ones held
  // before allocates nothing (a material switching frames every frame).
  void hold(std::string_view name);
  // Names `name` without counting a reference (a holder naming itself).
  void nameUncounted(std::string_view name);
  void release();

  const std::string& name() const { return name_; }
  bool counted() const { return counted_; }

 private:
  std::string name_;
  bool counted_ = false;
};
