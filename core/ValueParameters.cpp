/*
 * Writes the defaults of the switch and text parameters and parses new values into the same field,
 * so a later printDefault shows what was parsed.
 */
#include "core/ValueParameters.h"

#include <ostream>

#include "core/Tokenizer.h"

std::ostream& BooleanParameter::printDefault(std::ostream& out) const {
  return out << "default boolean = " << (value ? "true" : "false");
}

void BooleanParameter::parse(Tokenizer& tokens) { value = tokens.readBool(); }

std::ostream& StringParameter::printDefault(std::ostream& out) const { return out << "default string = " << value; }

void StringParameter::parse(Tokenizer& tokens) { value = tokens.readString(); }
