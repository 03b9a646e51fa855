#pragma once
// The single-precision mode of the low-quality setting. On x86 the x87
// control word's precision field (bits 8 and 9) is cleared, which selects a
// 24-bit mantissa, keeping rounding mode and exception masks; the saved word
// is loaded back afterwards. On x86-64 float work runs in SSE registers, so
// the switch touches only the x87 unit and leaves every picture the same.
// Elsewhere both calls do nothing.
#include <cstdint>

void setSinglePrecision();
void restorePrecision();
// The x87 control word now (0 where there is none); for tests.
uint16_t fpuControlWord();

// Single precision for the guard's lifetime when the low-quality flag is
// set; restores on every way out of the scope. Never nested.
class LowQualityPrecision {
 public:
  LowQualityPrecision();
  ~LowQualityPrecision();
  LowQualityPrecision(const LowQualityPrecision&) = delete;
  LowQualityPrecision& operator=(const LowQualityPrecision&) = delete;

 private:
  bool switched_;
};
