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

// To the nearest integer (halves to even, as the processor rounds), with the
// same saturation as truncToInt: for the rasterizers' fixed-point values.
inline int roundToInt(double value) { return truncToInt(std::nearbyint(value)); }

// The 64-bit twin, for positions and slopes that may pass the int range:
// NaN gives 0, everything else saturates.
inline long long roundToInt64(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::nearbyint(value);
  if (rounded >= 9223372036854775807.0) return LLONG_MAX;
  if (rounded <= -9223372036854775808.0) return LLONG_MIN;
  return static_cast<long long>(rounded);
}
