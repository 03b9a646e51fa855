/*
 * Runs the fast row-mixing functions and their scalar twins on equal copies of generated samples
 * and demands the same peak and the same output bits. Hand-worked values then fix what the peak
 * means, which comparing two versions alone could not show. The samples depend only on the case
 * number and length, so a failing case repeats exactly.
 */
#include "platform/MixRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {
// Samples from a PRNG keyed by the case number: lengths that are not whole
// SSE2 words, gains of 1 and below, the odd NaN and infinity.
std::vector<float> randomSamples(uint32_t caseNo, size_t count) {
  uint32_t seed = caseNo * 2654435761u + 1;
  std::vector<float> samples(count);
  for (float& sample : samples) {
    seed = seed * 1664525u + 1013904223u;
    // The signed value over 2^31 lies between -1 and 1, so samples run from -1.5 to 1.5, past full
    // scale.
    sample = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0 * 1.5);
    if (caseNo % 7 == 0 && (seed >> 24) == 17) sample = std::numeric_limits<float>::quiet_NaN();
    if (caseNo % 11 == 0 && (seed >> 24) == 18) sample = -std::numeric_limits<float>::infinity();
  }
  return samples;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  // Bytes are compared because NaN never equals itself and -0 equals 0. The empty check keeps null
  // pointers away from memcmp.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}
}  // namespace

TEST(MixRows, Sse2MatchesScalar) {
  for (uint32_t caseNo = 1; caseNo <= 200; ++caseNo) {
    // Case 37 has no samples at all, case 40 has 3 + 2048.
    size_t count = caseNo % 37 + (caseNo % 5 == 0 ? 2048 : 0);
    float gain = caseNo % 3 == 0 ? 1.0f : static_cast<float>(caseNo % 17) / 16.0f;
    std::vector<float> samples = randomSamples(caseNo, count), out = randomSamples(caseNo + 1000, count);

    std::vector<float> fast = samples, reference = samples;
    float fastPeak = scaleWithPeak(fast.data(), count, gain);
    float referencePeak = scaleWithPeakScalar(reference.data(), count, gain);
    EXPECT_EQ(fastPeak, referencePeak) << "case " << caseNo;
    EXPECT_TRUE(sameBits(fast, reference)) << "case " << caseNo;

    std::vector<float> fastOut = out, referenceOut = out;
    fastPeak = addScaledWithPeak(fastOut.data(), samples.data(), count, gain);
    referencePeak = addScaledWithPeakScalar(referenceOut.data(), samples.data(), count, gain);
    EXPECT_EQ(fastPeak, referencePeak) << "case " << caseNo;
    EXPECT_TRUE(sameBits(fastOut, referenceOut)) << "case " << caseNo;
  }
}

TEST(MixRows, PeakIsTheLargestMagnitudeAfterTheGain) {
  std::vector<float> samples = {0.25f, -0.75f, std::numeric_limits<float>::quiet_NaN(), 0.5f, -0.125f};
  EXPECT_EQ(scaleWithPeak(samples.data(), samples.size(), 0.5f), 0.375f);
  EXPECT_EQ(samples[1], -0.375f);
  std::vector<float> out(5, 1.0f);
  // The peak is that of the part added, 2 * 0.375, not of the sums, which reach 1.5.
  EXPECT_EQ(addScaledWithPeak(out.data(), samples.data(), samples.size(), 2.0f), 0.75f);
  EXPECT_EQ(out[0], 1.25f);
  EXPECT_EQ(scaleWithPeak(samples.data(), 0, 1.0f), 0.0f);
}
