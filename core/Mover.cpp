/*
 * Writes one log line for a non-empty cycle; its last name is also printed first, so {"n", "m"}
 * reads "m -> n -> m".
 */
#include "core/Mover.h"

#include <ostream>

#include "core/LogStream.h"

void logMoverCycle(const Tokenizer& tokens, const std::vector<std::string_view>& cycle) {
  std::ostream& log = logStream();
  log << tokens.where() << ": mover " << cycle.back() << " reads itself (" << cycle.back();
  for (std::string_view name : cycle) log << " -> " << name;
  log << "): where it comes back it reads its own value of the previous time (0 at first)" << std::endl;
}
