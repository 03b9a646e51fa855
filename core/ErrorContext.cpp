#include "core/ErrorContext.h"

#include "core/Error.h"
#include "core/Resource.h"

namespace {
void addPlace(error& failure, const std::string& place) {
  if (failure.context.empty()) failure.context = place;
  else failure.context += "; " + place;
}
}  // namespace

bool beginsWithPosition(std::string_view message) {
  constexpr std::string_view kLine = "line ";
  if (message.substr(0, kLine.size()) != kLine) return false;
  size_t at = kLine.size();
  const size_t digits = at;
  while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
  return at > digits && message.substr(at, 4) == " of ";
}

void noteCommandRead(error& failure, const std::string& position) {
  if (!failure.context.empty() || beginsWithPosition(failure.message)) return;
  failure.context = "while reading the command at " + position;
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
