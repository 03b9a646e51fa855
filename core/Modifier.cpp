/*
 * Reads blocks of settings into the parameters an effect has declared, with one reader behind both
 * create and modify. The block supplies names, each parameter parses its own value, and an error
 * on its way out is marked with the parameter it concerns.
 */
#include "core/Modifier.h"

#include "core/Error.h"
#include "core/ErrorContext.h"
#include "core/Tokenizer.h"

// Erasing from the front fixes the order, which the map's own destructor does not promise.
Modifier::~Modifier() {
  while (!parameters_.empty()) parameters_.erase(parameters_.begin());
}

void Modifier::declareParameter(std::string_view name, std::unique_ptr<Parameter> parameter) {
  // Checked first because emplace would quietly keep the old entry and drop the new one.
  if (parameters_.find(name) != parameters_.end()) throw error("Modifier::declare: parameter already declared");
  parameter->name_ = std::string(name);
  parameters_.emplace(std::string(name), std::move(parameter));
}

Parameter& Modifier::aquire(std::string_view name) const {
  auto found = parameters_.find(name);
  if (found == parameters_.end()) throw error("Modifier::aquire: parameter not found : " + std::string(name));
  return *found->second;
}

void Modifier::create(Tokenizer& tokens) { readBlock(tokens, true); }

void Modifier::modify(Tokenizer& tokens) { readBlock(tokens, false); }

// Settings take effect as they are read, so when one fails, those before it in the block stay
// changed.
void Modifier::readBlock(Tokenizer& tokens, bool creation) {
  tokens.expect("{");
  const int opened = tokens.tokenLine();
  for (;;) {
    tokens.nextToken();
    if (tokens.atEnd()) tokens.refuseUnclosed('{', opened);
    if (tokens.token() == "}") return;
    auto found = parameters_.find(tokens.token());
    if (found == parameters_.end())
      throw error(tokens.where() + ": Modifier::create: parameter not declared :" + tokens.token());
    Parameter& parameter = *found->second;
    // Saved now because expect moves the tokenizer on, possibly to a later line.
    const int nameLine = tokens.tokenLine();
    tokens.expect("=");
    if (!creation && parameter.initializer)
      throw error(tokens.where() + ": Modifier::modify: parameter is an initializer :" + found->first);
    parameter.givenAt_ = positionText(nameLine, tokens.fileName());
    try {
      Tokenizer::ValueScope scope(tokens, parameter.name_);
      parameter.parse(tokens);
    } catch (error& failure) {
      noteParameter(failure, parameter);
      throw;
    }
  }
}

void noteParameterHolding(error& failure, const Modifier& effect) {
  if (failure.namesParameter || failure.resourceName.empty()) return;
  for (const auto& [name, parameter] : effect.parameters()) {
    // Null means the parameter holds no name, as with a constant mover parameter. The loop goes on
    // after a match, so several parameters can be noted.
    const std::string* held = parameter->heldName();
    if (held && *held == failure.resourceName) noteParameter(failure, *parameter);
  }
}
