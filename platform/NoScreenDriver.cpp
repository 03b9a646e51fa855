/*
 * Gives the reason to run headless when SDL picked its offscreen or dummy driver by itself; an
 * explicit choice or null driver gives none.
 */
#include "platform/NoScreenDriver.h"

#include <cstring>

std::optional<std::string> noScreenReason(const char* driver, const char* chosen) {
  if (chosen != nullptr && *chosen != '\0') return std::nullopt;
  if (driver == nullptr) return std::nullopt;
  for (const char* screenless : {"offscreen", "dummy"})
    if (std::strcmp(driver, screenless) == 0) return std::string("SDL found no screen, only its ") + driver + " driver";
  return std::nullopt;
}
