#pragma once
// The base of every effect parameter kind (MoverParameter, SymbolParameter,
// LayerParameter, BooleanParameter, StringParameter). A parameter is owned by
// the Modifier that declares it; `parse` reads the value after "<name> =" in a
// parameter block, `printDefault` writes the manual's default line (no line end).
//
// A parameter knows its name (given when it is declared) and where the script
// last gave it a value, so that an error about its value, read now or fetched
// when the effect runs, names it (core/ErrorContext.h, noteParameter).
#include <iosfwd>
#include <string>
#include <utility>

class Tokenizer;

class Parameter {
 public:
  explicit Parameter(std::string description) : description_(std::move(description)) {}
  virtual ~Parameter() = default;
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  virtual std::ostream& printDefault(std::ostream& out) const = 0;
  virtual void parse(Tokenizer& tokens) = 0;

  const std::string& description() const { return description_; }
  void setDescription(std::string text) { description_ = std::move(text); }

  // The name it is declared under; empty until declared.
  const std::string& name() const { return name_; }
  // "line N of F", the line of the parameter's name where a block last gave
  // it; empty while it keeps its default.
  const std::string& givenAt() const { return givenAt_; }
  // The resource name it holds now, or null when it names none (a constant,
  // a switch, a text).
  virtual const std::string* heldName() const { return nullptr; }

  // Set by an effect for parameters that only a creation block may give.
  bool initializer = false;

 private:
  friend class Modifier;  // names it when declared, dates it when a block gives it

  std::string description_;
  std::string name_;
  std::string givenAt_;
};
