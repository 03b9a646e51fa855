#pragma once
// The one place where script floats become integers. A plain cast of NaN,
// an infinity or a value outside the int range is undefined behaviour; here
// every such value has a defined result.
#include <cmath>
#include <climits>

// NaN gives 0 and everything else saturates to the int range: for positions,
// counts and sizes, which the caller then clamps.
inline int truncToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

inline int floorToInt(double value) { return truncToInt(std::floor(value)); }

// Toward zero, for values of which only the low byte or the low 16 bits are
// kept (table entries, displacement words, grid nodes): NaN, the infinities
// and every value whose truncation no int holds give INT_MIN, whose low bits
// are all 0 (the processor's own answer to such a conversion).
inline int truncToIntOrMin(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
  return static_cast<int>(value);
}

// The same after rounding toward plus infinity.
inline int ceilToIntOrMin(double value) { return truncToIntOrMin(std::ceil(value)); }
