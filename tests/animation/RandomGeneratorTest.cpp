#include "animation/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
class RandomGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override { RandomGenerator::resetSeedCounterForTests(); }
};
}  // namespace

TEST_F(RandomGeneratorTest, SeedsCountFromThree) {
  RandomGenerator first;
  RandomGenerator second(100.0f, 0.5f);
  EXPECT_EQ(first.seed(), 3u);
  EXPECT_EQ(second.seed(), 4u);
  RandomGenerator::resetSeedCounterForTests();
  EXPECT_EQ(RandomGenerator().seed(), 3u);
}

TEST_F(RandomGeneratorTest, FirstDrawsOfTheFirstGenerator) {
  // Seeds 3 -> 2991 -> 32907 -> 40279 -> 50131; a float draw is (seed - 1) / 65535.
  RandomGenerator floats;
  const float expectedFloats[] = {0.045624f, 0.502113f, 0.614603f, 0.764935f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(floats.getFloat(static_cast<float>(k)), expectedFloats[k], 1e-6) << k;
  EXPECT_EQ(floats.seed(), 50131u);

  RandomGenerator::resetSeedCounterForTests();
  RandomGenerator ints(100.0f);
  const int expectedInts[] = {4, 50, 61, 76};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ints.getInt(static_cast<float>(k)), expectedInts[k]) << k;
}

TEST_F(RandomGeneratorTest, IntProductsWrapModulo32Bits) {
  // (seed * 1000000000) mod 2^32 >> 16 for seeds 2991 and 32907.
  RandomGenerator big(1e9f);
  EXPECT_EQ(big.getInt(0.0f), 25982);
  EXPECT_EQ(big.getInt(1.0f), 49675);
  // A seed above 16 bits (set by an effect) still advances modulo 65536.
  RandomGenerator high;
  high.setSeed(0xFFFFFFFFu);
  high.getFloat(0.0f);
  EXPECT_EQ(high.seed(), 64539u);  // -997 mod 65536
  // Seed 0 stays 0 and draws 0; a scale that is not a number truncates to 0.
  RandomGenerator zero(std::numeric_limits<float>::quiet_NaN());
  zero.setSeed(0);
  EXPECT_EQ(zero.getInt(0.0f), 0);
  EXPECT_EQ(zero.seed(), 0u);
}

TEST_F(RandomGeneratorTest, HoldsEachDrawForItsPeriod) {
  RandomGenerator held(1.0f, 0.5f);
  struct Read {
    float t;
    float expected;
  } reads[] = {
      {0.0f, 0.045624f},  // the first call draws
      {0.2f, 0.045624f},  // held
      {0.5f, 0.502113f},  // lastTime + period reached
      {0.1f, 0.502113f},  // time went back: held
      {0.9f, 0.502113f},
      {1.0f, 0.614603f},
      {std::numeric_limits<float>::quiet_NaN(), 0.764935f},  // undecided comparison: a draw
  };
  for (const Read& r : reads) EXPECT_NEAR(held.getFloat(r.t), r.expected, 1e-6) << r.t;
}

TEST_F(RandomGeneratorTest, FirstCallDrawsEvenBeforeAPeriodHasPassed) {
  // lastTime starts at -1: with period 2, a reading at 0 comes before
  // lastTime + period, yet it is the first and gets a drawn value.
  RandomGenerator slow(1.0f, 2.0f);
  EXPECT_NEAR(slow.getFloat(0.0f), 0.045624f, 1e-6);
  EXPECT_EQ(slow.lastTime(), 0.0f);
  EXPECT_NEAR(slow.getFloat(1.9f), 0.045624f, 1e-6);
  EXPECT_NEAR(slow.getFloat(2.0f), 0.502113f, 1e-6);
}

TEST_F(RandomGeneratorTest, FloatAndIntShareTheSeedAndKeepTheirOwnHeldValue) {
  RandomGenerator both(100.0f, 1.0f);
  EXPECT_NEAR(both.getFloat(0.0f), 4.5624f, 1e-4);  // seed 2991
  EXPECT_EQ(both.getInt(0.5f), 0);                   // no draw due: its own held value, 0
  EXPECT_EQ(both.getInt(1.0f), 50);                  // seed 32907
  EXPECT_NEAR(both.getFloat(1.5f), 4.5624f, 1e-4);   // the float value held from its own draw
}
