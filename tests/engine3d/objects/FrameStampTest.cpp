/*
 * Checks the frame counter, which is shared by all callers, and the marks compared with it; each
 * test therefore sets its own start value and the fixture resets it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine3d/objects/FrameStamp.h"

namespace {
class FrameStampTest : public ::testing::Test {
 protected:
  void TearDown() override { resetFrameStampForTests(); }
};
}  // namespace

TEST_F(FrameStampTest, StartsAtOneAndSteps) {
  resetFrameStampForTests();
  EXPECT_EQ(frameStamp(), 1u);
  stepFrameStamp();
  stepFrameStamp();
  EXPECT_EQ(frameStamp(), 3u);
}

TEST_F(FrameStampTest, WrapSkipsZero) {
  resetFrameStampForTests(UINT32_MAX);
  stepFrameStamp();
  EXPECT_EQ(frameStamp(), 1u);
}

TEST_F(FrameStampTest, PastTheSignedLimitStaysDistinct) {
  resetFrameStampForTests(0x7fffffffu);
  // The mark is signed but the counter is not, so 0x80000000 has to survive the conversion both
  // ways.
  int32_t stamp = 0;
  markWithFrameStamp(stamp);
  EXPECT_TRUE(stampIsCurrent(stamp));
  stepFrameStamp();
  EXPECT_EQ(frameStamp(), 0x80000000u);
  EXPECT_FALSE(stampIsCurrent(stamp));
  markWithFrameStamp(stamp);
  EXPECT_TRUE(stampIsCurrent(stamp));
}

TEST_F(FrameStampTest, AFreshVertexIsNeverCurrent) {
  for (uint32_t start : {1u, 0xfffffffeu, UINT32_MAX}) {
    resetFrameStampForTests(start);
    for (int n = 0; n < 3; ++n, stepFrameStamp()) EXPECT_FALSE(stampIsCurrent(0)) << start << " + " << n;
  }
}
