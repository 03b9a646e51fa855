#pragma once
// The mixer's inner loops over interleaved samples: scale a piece's block by
// its gain and take its peak magnitude (the channel's level), in place for
// the first piece of a block or added into the output for the others.
// NaN samples are passed through but never become the peak. The SSE2 rows are
// used on x86-64; the scalar ones are their reference.
#include <cstddef>

float scaleWithPeak(float* samples, size_t count, float gain);
float addScaledWithPeak(float* out, const float* samples, size_t count, float gain);

float scaleWithPeakScalar(float* samples, size_t count, float gain);
float addScaledWithPeakScalar(float* out, const float* samples, size_t count, float gain);
