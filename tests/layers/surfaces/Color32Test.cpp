/*
 * Checks how a 32-bit colour word is built from float channels, integer channels and whole words,
 * and what becomes of alpha.
 */
#include "layers/surfaces/Color32.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Color32, FloatChannelsAreClampedAndTruncated) {
  Color32 c(300.0f, -5.0f, 127.9f);
  EXPECT_EQ(c.red(), 255);
  EXPECT_EQ(c.green(), 0);
  EXPECT_EQ(c.blue(), 127);
  EXPECT_EQ(c.alpha(), 0);
  EXPECT_EQ(c.packed(), 0x00FF007Fu);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // NaN becomes 0, while the infinities clamp to 255 and 0, so only green is set.
  EXPECT_EQ(Color32(nan, inf, -inf).packed(), 0x0000FF00u);
  EXPECT_EQ(Color32(255.0f, 254.99f, 0.99f).packed(), 0x00FFFE00u);
}

TEST(Color32, SetKeepsAlphaForChannels) {
  Color32 c;
  EXPECT_EQ(c.packed(), 0u);
  c.set(0xAB123456u);
  EXPECT_EQ(c.alpha(), 0xAB);
  c.set(0x1FF, -1, 0x80);  // low bytes only
  EXPECT_EQ(c.packed(), 0xABFFFF80u);
  Color32 copy;
  copy = c;
  EXPECT_EQ(copy, c);
}
