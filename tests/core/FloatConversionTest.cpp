#include "core/FloatConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct ConversionCase {
  double value;
  int trunc;    // truncToInt: saturating
  int orMin;    // truncToIntOrMin
  int ceilMin;  // ceilToIntOrMin
};
}  // namespace

TEST(FloatConversion, SaturatingAndLowBitConversionsOfEveryKindOfValue) {
  const ConversionCase cases[] = {
      {0.0, 0, 0, 0},
      {2.7, 2, 2, 3},
      {-2.7, -2, -2, -2},
      {-0.5, 0, 0, 0},
      {2147483647.0, INT_MAX, INT_MAX, INT_MAX},
      {2147483647.5, INT_MAX, INT_MAX, INT_MIN},
      {2147483648.0, INT_MAX, INT_MIN, INT_MIN},
      {-2147483648.0, INT_MIN, INT_MIN, INT_MIN},
      {-2147483648.9, INT_MIN, INT_MIN, INT_MIN},
      {-2147483649.0, INT_MIN, INT_MIN, INT_MIN},
      {1e300, INT_MAX, INT_MIN, INT_MIN},
      {kInf, INT_MAX, INT_MIN, INT_MIN},
      {-kInf, INT_MIN, INT_MIN, INT_MIN},
      {kNan, 0, INT_MIN, INT_MIN},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(truncToInt(c.value), c.trunc);
    EXPECT_EQ(truncToIntOrMin(c.value), c.orMin);
    EXPECT_EQ(ceilToIntOrMin(c.value), c.ceilMin);
  }
  // The low byte of an undefined quotient is 0.
  EXPECT_EQ(truncToIntOrMin(0.0 / std::sqrt(0.0)) & 0xFF, 0);
}

TEST(FloatConversion, NearestIntegersSaturate) {
  struct Case {
    double value;
    int nearest;
    long long nearest64;
  } cases[] = {
      {2.5, 2, 2},  // halves to even
      {3.5, 4, 4},
      {-2.5, -2, -2},
      {-0.4, 0, 0},
      {2147483647.4, INT_MAX, 2147483647LL},
      {3e9, INT_MAX, 3000000000LL},
      {-3e9, INT_MIN, -3000000000LL},
      {1e30, INT_MAX, LLONG_MAX},
      {-1e30, INT_MIN, LLONG_MIN},
      {9223372036854775807.0, INT_MAX, LLONG_MAX},
      {-9223372036854775808.0, INT_MIN, LLONG_MIN},
      {kInf, INT_MAX, LLONG_MAX},
      {-kInf, INT_MIN, LLONG_MIN},
      {kNan, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(roundToInt(c.value), c.nearest);
    EXPECT_EQ(roundToInt64(c.value), c.nearest64);
  }
}
