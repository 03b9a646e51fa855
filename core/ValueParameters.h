#pragma once
// The two parameter kinds that name no resource: a switch ("true"/"false")
// and a text in double quotes (file names, keyword choices that the effect
// checks itself when it runs). Effects read `value` directly.
#include <string>

#include "core/Parameter.h"

class BooleanParameter final : public Parameter {
 public:
  explicit BooleanParameter(bool defaultValue) : Parameter("boolean value"), value(defaultValue) {}
  std::ostream& printDefault(std::ostream& out) const override;
  void parse(Tokenizer& tokens) override;

  bool value;
};

class StringParameter final : public Parameter {
 public:
  explicit StringParameter(std::string defaultValue) : Parameter("string"), value(std::move(defaultValue)) {}
  std::ostream& printDefault(std::ostream& out) const override;
  void parse(Tokenizer& tokens) override;

  std::string value;
};
