#pragma once
// An effect: a named object that the timeline executes at a float value (its
// local time). Its parameters are declared by the effect's constructor, owned
// by the Modifier, kept in byte order of their names, and set by parameter
// blocks: "{" then settings "<name> = <value>" with no separators, then "}".
//
// Effects keep the typed reference that `declare` returns and read it in
// `execute`; `aquire` finds a parameter by name. Errors are `error`s with the
// texts of the block reader below.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/Parameter.h"
#include "core/Resource.h"

class Tokenizer;
class error;

class Modifier {
 public:
  using ParameterMap = std::map<std::string, std::unique_ptr<Parameter>, std::less<>>;

  Modifier() = default;
  // Deletes the parameters in name order (each releases the name it holds).
  virtual ~Modifier();
  Modifier(const Modifier&) = delete;
  Modifier& operator=(const Modifier&) = delete;

  virtual void execute(float value) = 0;

  // Stores `parameter` under `name` and returns it; a name declared twice
  // throws "Modifier::declare: parameter already declared" (and the parameter
  // is deleted).
  template <class P>
  P& declare(std::string_view name, std::unique_ptr<P> parameter) {
    P& stored = *parameter;
    declareParameter(name, std::move(parameter));
    return stored;
  }
  // "Modifier::aquire: parameter not found : <name>".
  Parameter& aquire(std::string_view name) const;

  // One parameter block; creation mode accepts initializers, modification
  // mode refuses them.
  void create(Tokenizer& tokens);
  void modify(Tokenizer& tokens);

  const ParameterMap& parameters() const { return parameters_; }

 private:
  void declareParameter(std::string_view name, std::unique_ptr<Parameter> parameter);
  void readBlock(Tokenizer& tokens, bool creation);

  ParameterMap parameters_;
};

// When `failure` is a lookup of a name (error::resourceName) that no
// parameter has named yet, names each parameter of `effect` holding that
// name: the failure came from a resource the effect found through it (a
// mesh a node draws, a material's picture).
void noteParameterHolding(error& failure, const Modifier& effect);

// The `modify` command on an effect reads a parameter block.
template <>
struct ResourceModify<Modifier> {
  static void modify(Modifier& effect, Tokenizer& tokens) { effect.modify(tokens); }
};
