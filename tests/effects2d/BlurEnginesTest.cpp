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
  // the table's single-precision sums fall either side of them (0.325 and
  // 0.65 off the multiply in more than one stretch of differences).
  const float intensities[] = {0.0f, 1.0f, 0.6f, 0.3f, 0.2f, 0.5f, 0.95f, 0.325f, 0.65f};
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
      const float intensity = random.below(2) ? intensities[random.below(9)] : static_cast<float>(random.below(1001)) / 1000.0f;
      // The parameter's range 1 to 8, its ends often; the engine's own callers may give less.
      const int pick = random.below(8);
      const float smoothness = pick == 0 ? 1.0f : pick == 1 ? 8.0f : pick == 2 ? 0.5f : 1.0f + static_cast<float>(random.below(7001)) / 1000.0f;
      c.frames.push_back({x, y, intensity, smoothness});
    }
    expectPathsMatchReference(c, "case " + std::to_string(caseNo));
  }
}

// The blend table of an intensity: entry k + 255 = trunc(k * intensity) mod
// 256, the products summed in single precision from -255 * intensity.
std::vector<int> blendTable(float intensity) {
  std::vector<int> table(511);
  float value = -255.0f * intensity;
  for (int index = 0; index < 511; ++index, value += intensity) table[index] = static_cast<int>(value) & 0xFF;
  return table;
}

// An entry through a form: (a * multiplier) >> 16 less `less`, negated below 0.
int formed(int k, uint32_t multiplier, int less = 0) {
  const uint32_t a = static_cast<uint32_t>(k < 0 ? -k : k);
  const int q = static_cast<int>((a * multiplier) >> 16) - less;
  return (k < 0 ? -q : q) & 0xFF;
}

// The fast paths read the table through whichever form fits it; a form that
// says it fits gives every entry, for every intensity in steps of 1/1000.
TEST_F(BlurEngines, RadialBlendFormsThatFitGiveEveryEntry) {
  int rangeFits = 0;
  for (int step = 0; step <= 1000; ++step) {
    const float intensity = static_cast<float>(step) / 1000.0f;
    const std::vector<int> table = blendTable(intensity);
    const int* blend = table.data();
    RadialMultiplyForm multiply;
    if (multiply.fit(blend) && !multiply.copy)
      for (int k = -255; k <= 255; ++k) {
        int expected = formed(k, k < 0 ? multiply.negative : multiply.positive);
        for (int e = 0; e < multiply.exceptionCount; ++e)
          if (multiply.exceptionMagnitude[e] == (k < 0 ? -k : k) && multiply.exceptionBelow[e] == (k < 0))
            expected = multiply.exceptionValue[e];
        ASSERT_EQ(expected, blend[k + 255]) << "multiply, intensity " << intensity << " k " << k;
      }
    RadialRangeForm range;
    if (range.fit(blend)) {
      ++rangeFits;
      for (int k = -255; k <= 255; ++k) {
        const int a = k < 0 ? -k : k;
        const bool inside = k < 0 ? a >= range.downFrom && a <= range.downTo : a >= range.upFrom && a <= range.upTo;
        ASSERT_EQ(formed(k, inside ? range.inside : range.outside), blend[k + 255])
            << "range, intensity " << intensity << " k " << k;
      }
    }
    RadialCorrectedForm corrected;
    if (corrected.fit(blend))
      for (int k = -255; k <= 255; ++k) {
        const int a = k < 0 ? -k : k;
        const uint8_t* bits = k < 0 ? corrected.downBits : corrected.upBits;
        ASSERT_EQ(formed(k, k < 0 ? corrected.negative : corrected.positive, (bits[a >> 3] >> (a & 7)) & 1),
                  blend[k + 255])
            << "corrected, intensity " << intensity << " k " << k;
      }
  }
  EXPECT_GT(rangeFits, 0);
}

// The sample demo's 0.6 (and 0.3, 0.2) goes by the range form on both fast
// paths; 0.325 and 0.65 are off the multiply in two stretches and take the
// corrected form (AVX2) or the pixel walk (SSE2).
TEST_F(BlurEngines, RadialRangeFormTakesOneStretchPerSign) {
  RadialRangeForm range;
  ASSERT_TRUE(range.fit(blendTable(0.6f).data()));
  EXPECT_EQ(range.upFrom, 80);  // 0.6 * 80 sums to just under 48
  EXPECT_EQ(range.upTo, 245);
  EXPECT_EQ(range.downFrom, 5);
  EXPECT_EQ(range.downTo, 250);
  EXPECT_TRUE(range.fit(blendTable(0.3f).data()));
  EXPECT_TRUE(range.fit(blendTable(0.2f).data()));
  EXPECT_FALSE(range.fit(blendTable(0.325f).data()));
  EXPECT_FALSE(range.fit(blendTable(0.65f).data()));
  RadialCorrectedForm corrected;
  EXPECT_TRUE(corrected.fit(blendTable(0.325f).data()));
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
