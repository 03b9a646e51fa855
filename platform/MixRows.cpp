/*
 * Scales samples by a gain and returns the largest magnitude after scaling, either in place or
 * while adding into an output. With SSE2, groups of four go through vector code and the remaining
 * zero to three samples through the scalar functions, whose peak is merged in at the end. Without
 * SSE2 the scalar functions do all the work.
 */
#include "platform/MixRows.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// `magnitude > peak ? magnitude : peak`: a NaN magnitude leaves the peak.
inline float larger(float magnitude, float peak) { return magnitude > peak ? magnitude : peak; }

#if defined(__SSE2__)
// Clearing the sign bit of each lane gives its absolute value.
inline __m128 magnitudes(__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }

inline float widest(__m128 peaks) {
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, peaks);
  return larger(larger(lanes[0], lanes[1]), larger(lanes[2], lanes[3]));
}
#endif
}  // namespace

float scaleWithPeakScalar(float* samples, size_t count, float gain) {
  float peak = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    if (gain != 1.0f) samples[i] *= gain;
    peak = larger(std::fabs(samples[i]), peak);
  }
  return peak;
}

float addScaledWithPeakScalar(float* out, const float* samples, size_t count, float gain) {
  float peak = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    float sample = samples[i] * gain;
    out[i] += sample;
    // The peak is that of this piece's scaled sample, not of the sum in the output.
    peak = larger(std::fabs(sample), peak);
  }
  return peak;
}

#if defined(__SSE2__)
float scaleWithPeak(float* samples, size_t count, float gain) {
  // Rounds down to a multiple of four: a count of 11 gives 8 here and leaves 3 for the scalar
  // tail.
  size_t whole = count & ~size_t{3};
  __m128 peaks = _mm_setzero_ps();
  if (gain == 1.0f) {
    // The common case, only the peak: two words a turn halve the loop's overhead.
    __m128 morePeaks = _mm_setzero_ps();
    size_t i = 0;
    for (; i + 8 <= whole; i += 8) {
      // The running peak must be the second operand: _mm_max_ps returns that one when either is
      // NaN, as larger() does.
      peaks = _mm_max_ps(magnitudes(_mm_loadu_ps(samples + i)), peaks);
      morePeaks = _mm_max_ps(magnitudes(_mm_loadu_ps(samples + i + 4)), morePeaks);
    }
    // At most one group of four is left: with 12 whole samples the loop stops at 8.
    if (i < whole) peaks = _mm_max_ps(magnitudes(_mm_loadu_ps(samples + i)), peaks);
    peaks = _mm_max_ps(morePeaks, peaks);
  } else {
    __m128 gains = _mm_set1_ps(gain);
    for (size_t i = 0; i < whole; i += 4) {
      __m128 v = _mm_mul_ps(_mm_loadu_ps(samples + i), gains);
      _mm_storeu_ps(samples + i, v);
      peaks = _mm_max_ps(magnitudes(v), peaks);
    }
  }
  return larger(scaleWithPeakScalar(samples + whole, count - whole, gain), widest(peaks));
}

float addScaledWithPeak(float* out, const float* samples, size_t count, float gain) {
  size_t whole = count & ~size_t{3};
  __m128 peaks = _mm_setzero_ps(), gains = _mm_set1_ps(gain);
  for (size_t i = 0; i < whole; i += 4) {
    __m128 v = _mm_mul_ps(_mm_loadu_ps(samples + i), gains);
    _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), v));
    peaks = _mm_max_ps(magnitudes(v), peaks);
  }
  return larger(addScaledWithPeakScalar(out + whole, samples + whole, count - whole, gain), widest(peaks));
}
#else
float scaleWithPeak(float* samples, size_t count, float gain) { return scaleWithPeakScalar(samples, count, gain); }
float addScaledWithPeak(float* out, const float* samples, size_t count, float gain) {
  return addScaledWithPeakScalar(out, samples, count, gain);
}
#endif
