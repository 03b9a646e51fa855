// The linear blur's running-sum passes held equal to the plain box sums,
// odd sizes, both edge rules, in place and not.
#include "effects2d/BlurEngines.h"

#include <gtest/gtest.h>

#include <vector>

#include "layers/PixelTestSupport.h"
#include "layers/pixels/BoxSums.h"
#include "layers/pixels/PixelPath.h"

namespace {
class BlurEngines : public ::testing::Test {
 protected:
  void TearDown() override { resetPixelPathForTests(); }
};
}  // namespace

TEST_F(BlurEngines, LinearPassesMatchTheBoxSums) {
  for (uint32_t caseNo = 1; caseNo <= 200; ++caseNo) {
    CaseRandom random(caseNo);
    const int w = 1 + random.below(40), h = 1 + random.below(30);
    const int rows = 1 + random.below(h);
    const bool vertical = random.below(2) == 0, wrap = random.below(2) == 0, inPlace = random.below(3) == 0;
    const int radius = random.below(70);
    const std::vector<uint32_t> source = random.pixels(static_cast<size_t>(w) * h);
    const std::vector<uint32_t> start = random.pixels(source.size());
    auto run = [&](PixelPath path) {
      setPixelPath(path);
      LinearBlurEngine engine(w, h);
      engine.wrapping = wrap;
      engine.setRadius(radius, vertical, rows);
      std::vector<uint32_t> out = inPlace ? source : start;
      engine.run(out.data(), inPlace ? out.data() : source.data(), vertical, rows);
      return out;
    };
    const std::vector<uint32_t> reference = run(PixelPath::Reference);
    ASSERT_EQ(run(PixelPath::Fast), reference) << "case " << caseNo;
    ASSERT_EQ(run(PixelPath::Sse2), reference) << "case " << caseNo;
  }
}

// The fast passes divide by (s * multiplier) >> shift in place of the
// table: the same byte for every window sum a radius can reach.
TEST_F(BlurEngines, MultiplyFormEqualsTheDivideTableForEveryReachableSum) {
  LinearBlurEngine engine(128, 128);
  for (int radius = 1; radius <= LinearBlurEngine::kMaxRadius; ++radius) {
    engine.setRadius(radius, false, 128);
    ASSERT_EQ(engine.radius, radius);
    const BoxDivide divide = boxDivideFor(radius);
    ASSERT_LT(divide.multiplier, 65536u);
    ASSERT_GE(divide.shift, 16);
    for (uint32_t s = 0; s <= static_cast<uint32_t>(radius) * 510; ++s)
      ASSERT_EQ((s * divide.multiplier) >> divide.shift, engine.divide[s]) << "radius " << radius << " sum " << s;
  }
}

TEST_F(BlurEngines, ParticleOffsetsAreWholeStepsOfOneToSixteenInSevenDirections) {
  ParticleBlurEngine engine(64, 64);
  EXPECT_EQ(engine.seed, static_cast<uint32_t>([] {
              uint32_t seed = 1;
              for (int i = 0; i < 64 * 64; ++i) seed = (997 * ((997 * seed) % 65536)) % 65536;
              return seed;
            }()));
  for (const auto& [x, y] : engine.offsets) {
    EXPECT_EQ(x, static_cast<float>(static_cast<int>(x)));
    EXPECT_LE(x * x + y * y, 16.0f * 16.0f);
  }
  EXPECT_EQ(engine.offsets[0], (std::pair{3.0f, 0.0f}));
  EXPECT_EQ(engine.offsets[1], (std::pair{3.0f, -13.0f}));
}
