#pragma once
// UTC wall-clock text for the log and generated files, in the fixed 24-character
// form "Wed Jan  4 09:05:01 2023" with English day and month names whatever the
// locale. The time source can be replaced for tests.
#include <ctime>
#include <functional>
#include <string>

std::string utcDateText();
std::string utcDateText(std::time_t when);

// Replaces the source of "now"; an empty function restores the system clock.
void setWallClockForTests(std::function<std::time_t()> now);
