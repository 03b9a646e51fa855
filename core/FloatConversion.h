#pragma once
// The one place where script floats become integers. A plain cast of NaN,
// an infinity or a value outside the int range is undefined behaviour; here
// NaN gives 0 and everything else saturates to the int range.
#include <cmath>
#include <climits>

inline int truncToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

inline int floorToInt(double value) { return truncToInt(std::floor(value)); }
