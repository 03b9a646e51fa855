#pragma once
// The depth words of the Z-buffer draw and the three helpers that split a
// span into runs the depth buffer hides and runs it lets through.
//
// A polygon's word at pixel k of a span is depth_k | frameTag with
// depth_k = round(w * 2^24) + k * round(gw * 2^24), held to 0 .. 0xFFFFFF so
// that a point on or before the near plane (w of 1 gives 2^24) never changes
// the tag. Only spans whose ends reach past that range take the clamping
// loop. Greater words are nearer or newer; a stored 0 hides nothing.
//
// Each helper takes w and gw of the span's first pixel, the depth word of
// that pixel, a count >= 1 and the frame tag, and returns a pixel count. On
// the fast path with AVX2, runs of eight pixels or more whose words need no
// clamping are compared eight words at a time.
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "core/FloatConversion.h"

// The first pixel's depth part and its per-pixel step, before clamping.
struct DepthSteps {
  int64_t first = 0;
  int64_t step = 0;
};
// The depth part of w (or the step of gw): round(w * 2^24), the scaling
// exact. Inline: the depth-tested fillers take it at every run start. Below
// 2^62 in size the processor's rounding of the float itself is that of
// roundToInt64, without its checks.
inline int64_t depthPart(float w) {
  const float scaled = w * 16777216.0f;
#if defined(__x86_64__)
  if (std::fabs(scaled) < 0x1p62f) return _mm_cvtss_si64(_mm_set_ss(scaled));
#endif
  return roundToInt64(scaled);
}
inline DepthSteps depthSteps(float w, float gw) { return DepthSteps{depthPart(w), depthPart(gw)}; }
// The word of pixel k.
uint32_t depthWordAt(DepthSteps steps, int k, uint32_t frameTag);

// The three helpers over a span's steps, as depthSteps gives them: the
// depth-tested fillers take the steps once per run start and hand them to
// each helper there.
int skipHiddenRun(DepthSteps steps, const uint32_t* depth, int count, uint32_t frameTag);
int visibleRun(DepthSteps steps, const uint32_t* depth, int count, uint32_t frameTag);
int visibleRunWrite(DepthSteps steps, uint32_t* depth, int count, uint32_t frameTag);

// The run a span starts with, for the depth-tested fillers: its hidden
// pixels, as skipHiddenRun gives them, or, when the first pixel is not
// hidden, none and the visible run from it, as visibleRun (visibleRunWrite,
// storing) gives it with the same steps. On the fast path with AVX-512 (F,
// BW, DQ, VL), words that need no clamping are compared sixteen at a time in
// one pass whatever the count, the last group masked; with AVX2 alone, eight
// at a time.
struct LeadingRun {
  int hidden = 0;
  int visible = 0;
};
LeadingRun leadingRun(DepthSteps steps, const uint32_t* depth, int count, uint32_t frameTag);
LeadingRun leadingRunWrite(DepthSteps steps, uint32_t* depth, int count, uint32_t frameTag);
// leadingRunWrite for a span of one colour: a visible run it gives also has
// `colour` stored into its pixels (`pixels` is the span's first).
LeadingRun leadingRunWriteColour(DepthSteps steps, uint32_t* depth, uint32_t* pixels, uint32_t colour, int count,
                                 uint32_t frameTag);

// The leading pixels whose stored word is greater than the polygon's
// (unsigned compare); count when all are hidden.
int skipHiddenRun(float w, float gw, const uint32_t* depth, int count, uint32_t frameTag);
// The leading pixels whose stored word is not greater than the polygon's
// (signed compare); writes nothing.
int visibleRun(float w, float gw, const uint32_t* depth, int count, uint32_t frameTag);
// As visibleRun, storing the polygon's word into each pixel it counts.
int visibleRunWrite(float w, float gw, uint32_t* depth, int count, uint32_t frameTag);
