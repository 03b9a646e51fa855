// The linear blur's running-sum passes held equal to the plain box sums,
// odd sizes, both edge rules, in place and not; the radial blur's block
// passes held equal to its pixel-by-pixel walk.
#include "effects2d/BlurEngines.h"

#include <gtest/gtest.h>

#include <string>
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

// Several frames of the radial blur with a wandering centre, from one start
// picture under `path`; the last picture.
struct RadialCase {
  int width, height;
  std::vector<uint32_t> start;
  struct Frame {
    float x, y, intensity, smoothness;
  };
  std::vector<Frame> frames;

  std::vector<uint32_t> run(PixelPath path) const {
    setPixelPath(path);
    RadialBlurEngine engine(width, height);
    std::vector<uint32_t> pixels = start;
    for (const Frame& f : frames) {
      engine.setCenter(f.x, f.y);
      engine.setIntensity(f.intensity);
      engine.setSmoothness(f.smoothness);
      engine.draw(pixels.data());
    }
    return pixels;
  }
};

// Every fast path the processor has, beside the reference.
void expectPathsMatchReference(const RadialCase& c, const std::string& what) {
  const std::vector<uint32_t> reference = c.run(PixelPath::Reference);
  for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2})
    ASSERT_EQ(c.run(path), reference) << what << ", path " << static_cast<int>(path);
}

TEST_F(BlurEngines, RadialBlockPassesMatchThePixelWalk) {
  // Intensities whose multiples of the difference land on whole numbers, where
  // the table's single-precision sums fall either side of them.
  const float intensities[] = {0.0f, 1.0f, 0.6f, 0.3f, 0.2f, 0.5f, 0.95f};
  for (uint32_t caseNo = 1; caseNo <= 150; ++caseNo) {
    CaseRandom random(caseNo);
    RadialCase c;
    // Sizes below, at and past one block of every path; now and then a wide row.
    c.width = random.below(4) == 0 ? 1 + random.below(20) : 1 + random.below(300);
    c.height = 1 + random.below(40);
    c.start = random.pixels(static_cast<size_t>(c.width) * c.height);
    for (int n = 1 + random.below(3); n > 0; --n) {
      const float x = random.below(5) == 0 ? static_cast<float>(random.below(3)) - 1.0f
                                           : static_cast<float>(random.below(2001)) / 1000.0f - 1.0f;
      const float y = static_cast<float>(random.below(2001)) / 1000.0f - 1.0f;
      const float intensity = random.below(2) ? intensities[random.below(7)] : static_cast<float>(random.below(1001)) / 1000.0f;
      // The parameter's range 1 to 8, its ends often; the engine's own callers may give less.
      const int pick = random.below(8);
      const float smoothness = pick == 0 ? 1.0f : pick == 1 ? 8.0f : pick == 2 ? 0.5f : 1.0f + static_cast<float>(random.below(7001)) / 1000.0f;
      c.frames.push_back({x, y, intensity, smoothness});
    }
    expectPathsMatchReference(c, "case " + std::to_string(caseNo));
  }
}

// Below a smoothness of 1/2 a step moves more than the pixel itself (the
// engine's own callers may ask for it; the parameter stops at 1): a block's
// samples spread wider than the block, past the centre and onto the edges.
TEST_F(BlurEngines, RadialBlocksWithSpreadSamplesMatchThePixelWalk) {
  CaseRandom random(7);
  for (const float smoothness : {0.3f, 0.1f}) {
    RadialCase c{301, 23, random.pixels(301 * 23), {{0.3f, 0.1f, 0.7f, smoothness}, {-0.9f, 1.0f, 1.0f, smoothness}}};
    expectPathsMatchReference(c, "smoothness " + std::to_string(smoothness));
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
