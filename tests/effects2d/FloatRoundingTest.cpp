// Each value the formulas round to float stays rounded when the compiler
// packs two such expressions side by side (gcc 12's straight-line
// vectorizer, at -O2 and -O3, fed the unrounded doubles on; the build turns
// it off). The case is the free warpers' ray turn.
#include <gtest/gtest.h>

#include <cmath>

namespace {
float f32(double value) { return static_cast<float>(value); }

struct Turned {
  float dx, dy, d0;
};

// As the ray set-up reads: the turn by angleA about the vertical axis, then by
// angleB about the horizontal one, of the direction through (-0.3, -1/6).
Turned turnRay(float angleA, float angleB) {
  const float ca = f32(std::cos(static_cast<double>(angleA))), sa = f32(std::sin(static_cast<double>(angleA)));
  const float cb = f32(std::cos(static_cast<double>(angleB))), sb = f32(std::sin(static_cast<double>(angleB)));
  const float px = f32(-36.0 / 120.0), py = f32(-20.0 / 120.0);
  const float dx = f32(static_cast<double>(ca) * px + sa), d0 = f32(ca - static_cast<double>(sa) * px);
  const float dy = f32(static_cast<double>(d0) * sb + static_cast<double>(cb) * py);
  return {dx, dy, d0};
}
}  // namespace

TEST(FloatRounding, StaysWhereTwoRoundedExpressionsArePacked) {
  volatile float angleA = 0.2891f, angleB = 0.2065f;  // read at run time, never folded
  const Turned got = turnRay(angleA, angleB);
  // Worked out step by step in double, rounding to float where written.
  EXPECT_EQ(got.dx, -0x1.4283fcp-9f);
  EXPECT_EQ(got.d0, 0x1.0b4568p+0f);
  EXPECT_EQ(got.dy, 0x1.a146bp-5f);
}
