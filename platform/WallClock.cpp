/*
 * Formats a time as UTC text from its own name tables, taking the current time from a replaceable
 * function when one is set and from std::time otherwise.
 */
#include "platform/WallClock.h"

#include <cstdio>

namespace {
std::function<std::time_t()>& nowSource() {
  // Built on first use, so a call made during another file's static initialisation still finds the
  // function object constructed.
  static std::function<std::time_t()> source;
  return source;
}
}  // namespace

void setWallClockForTests(std::function<std::time_t()> now) { nowSource() = std::move(now); }

std::string utcDateText(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", kDays[parts.tm_wday % 7],
                kMonths[parts.tm_mon % 12], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                parts.tm_year + 1900);
  return text;
}

std::string utcDateText() { return utcDateText(nowSource() ? nowSource()() : std::time(nullptr)); }
