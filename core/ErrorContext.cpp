/*
 * Builds the one-line context that travels beside an error's message. Functions here compose one
 * part each and pass it to addToContext, which joins parts in call order, so the innermost frame
 * has to add its part first. The flag contextNamesPlace is the state they share: the quoted-text
 * and command notes look at it and stay out once it is set, while the effect notes are added
 * regardless. positionFileName is the common parser behind the tests of whether a message already
 * carries a position.
 */
#include "core/ErrorContext.h"

#include <utility>

#include "core/Error.h"
#include "core/Parameter.h"
#include "core/Resource.h"
#include "core/Tokenizer.h"

namespace {
void addToContext(error& failure, const std::string& part) {
  if (failure.context.empty()) failure.context = part;
  else failure.context += "; " + part;
}

void addPlace(error& failure, const std::string& place) {
  addToContext(failure, place);
  failure.contextNamesPlace = true;
}

// Where the file name of a message's leading "line <digits> of " starts, or
// npos when the message has none.
size_t positionFileName(std::string_view message) {
  constexpr std::string_view kLine = "line ", kOf = " of ";
  if (message.substr(0, kLine.size()) != kLine) return std::string_view::npos;
  size_t at = kLine.size();
  const size_t digits = at;
  while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
  // With no digit the scan has not moved, so "line  of x" is refused here. The substr cannot
  // throw, because the scan never passes the end of the message.
  if (at == digits || message.substr(at, kOf.size()) != kOf) return std::string_view::npos;
  return at + kOf.size();
}
}  // namespace

bool beginsWithPosition(std::string_view message) { return positionFileName(message) != std::string_view::npos; }

bool beginsWithPositionIn(std::string_view message, std::string_view fileName) {
  const size_t name = positionFileName(message);
  // The order of the tests matters: once the file name has matched, name + fileName.size() is at
  // most the message length, so the last substr stays in range. The colon keeps "main.txt" from
  // matching a message about "main.txt2".
  return name != std::string_view::npos && message.substr(name, fileName.size()) == fileName &&
         message.substr(name + fileName.size(), 1) == ":";
}

void noteQuotedTextAcrossLines(error& failure, const Tokenizer& text) {
  const Tokenizer::QuotedSpan* quoted = text.quotedTextAcrossLines();
  if (!quoted || failure.contextNamesPlace) return;
  addToContext(failure,
               text.openedAt('"', quoted->opened) + " is closed only at line " + std::to_string(quoted->closed));
}

void noteParameter(error& failure, const Parameter& parameter) {
  if (parameter.name().empty()) return;  // not declared by an effect: nothing to name
  std::string note = "for parameter " + parameter.name();
  note += parameter.givenAt().empty() ? ", left at its default" : ", given at " + parameter.givenAt();
  addToContext(failure, note);
  failure.namesParameter = true;
}

void refuseParameterValue(std::string message, const Parameter& parameter) {
  error failure(std::move(message));
  noteParameter(failure, parameter);
  throw failure;
}

void noteConfigKey(error& failure, std::string_view key, long long value) {
  addToContext(failure, "raise " + std::string(key) + " in config.txt, now " + std::to_string(value));
}

void noteTextBefore(error& failure, const std::string& note) {
  if (!failure.contextNamesPlace) addPlace(failure, note);
}

void noteCommandRead(error& failure, const std::string& position) {
  if (failure.contextNamesPlace) return;
  const size_t name = positionFileName(position);
  if (name != std::string::npos && beginsWithPositionIn(failure.message, std::string_view(position).substr(name)))
    return;
  addPlace(failure, "while reading the command at " + position);
}

void notePlayedEffect(error& failure, std::string_view name, const Resource* effect,
                      const std::string& playPosition) {
  std::string place = "in effect " + std::string(name);
  if (effect && !effect->typeKeyword.empty()) place += " (" + effect->typeKeyword + ")";
  place += ", played at " + playPosition;
  if (effect && !effect->createdAt.empty()) place += ", created at " + effect->createdAt;
  addPlace(failure, place);
}

void noteExecutedEffect(error& failure, std::string_view typeKeyword, const std::string& position) {
  addPlace(failure, "in an unnamed effect (" + std::string(typeKeyword) + "), executed at " + position);
}
