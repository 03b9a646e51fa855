#pragma once
// The base of every effect parameter kind (MoverParameter, SymbolParameter,
// LayerParameter, BooleanParameter, StringParameter). A parameter is owned by
// the Modifier that declares it; `parse` reads the value after "<name> =" in a
// parameter block, `printDefault` writes the manual's default line (no line end).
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

  // Set by an effect for parameters that only a creation block may give.
  bool initializer = false;

 private:
  std::string description_;
};
