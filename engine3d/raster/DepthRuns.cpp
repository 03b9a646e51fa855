#include "engine3d/raster/DepthRuns.h"

#include "core/FloatConversion.h"

namespace {

constexpr int64_t kDepthMax = 0xFFFFFF;
constexpr float kDepthScale = 16777216.0f;

// Depth parts in 128 bits: the first value and step may be saturated ones.
__int128 depthAt(DepthSteps s, int k) { return static_cast<__int128>(s.first) + static_cast<__int128>(s.step) * k; }

bool endsInRange(DepthSteps s, int count) {
  const __int128 last = depthAt(s, count - 1);
  return s.first >= 0 && s.first <= kDepthMax && last >= 0 && last <= kDepthMax;
}

// The words of the span one by one: plain adds when both ends are in range,
// clamped per pixel otherwise.
template <bool kClamped>
struct DepthWords {
  DepthSteps s;
  uint32_t tag;
  uint32_t at(int k) const {
    if constexpr (kClamped) {
      const __int128 depth = depthAt(s, k);
      return static_cast<uint32_t>(depth < 0 ? 0 : depth > kDepthMax ? kDepthMax : depth) | tag;
    } else {
      return static_cast<uint32_t>(s.first + s.step * k) | tag;
    }
  }
};

template <class Words>
int countHidden(Words words, const uint32_t* depth, int count) {
  int k = 0;
  while (k < count && depth[k] > words.at(k)) ++k;
  return k;
}

template <bool kWrite, class Words, class Depth>
int countVisible(Words words, Depth* depth, int count) {
  int k = 0;
  for (; k < count; ++k) {
    const uint32_t word = words.at(k);
    if (static_cast<int32_t>(depth[k]) > static_cast<int32_t>(word)) break;
    if constexpr (kWrite) depth[k] = word;
  }
  return k;
}

template <class Run>
int withWords(DepthSteps s, int count, uint32_t tag, Run run) {
  if (count <= 0) return 0;
  if (endsInRange(s, count)) return run(DepthWords<false>{s, tag});
  return run(DepthWords<true>{s, tag});
}

}  // namespace

DepthSteps depthSteps(float w, float gw) {
  return DepthSteps{roundToInt64(w * kDepthScale), roundToInt64(gw * kDepthScale)};
}

uint32_t depthWordAt(DepthSteps steps, int k, uint32_t frameTag) { return DepthWords<true>{steps, frameTag}.at(k); }

int skipHiddenRun(DepthSteps steps, const uint32_t* depth, int count, uint32_t frameTag) {
  return withWords(steps, count, frameTag, [&](auto words) { return countHidden(words, depth, count); });
}

int visibleRun(DepthSteps steps, const uint32_t* depth, int count, uint32_t frameTag) {
  return withWords(steps, count, frameTag, [&](auto words) { return countVisible<false>(words, depth, count); });
}

int visibleRunWrite(DepthSteps steps, uint32_t* depth, int count, uint32_t frameTag) {
  return withWords(steps, count, frameTag, [&](auto words) { return countVisible<true>(words, depth, count); });
}

int skipHiddenRun(float w, float gw, const uint32_t* depth, int count, uint32_t frameTag) {
  return skipHiddenRun(depthSteps(w, gw), depth, count, frameTag);
}

int visibleRun(float w, float gw, const uint32_t* depth, int count, uint32_t frameTag) {
  return visibleRun(depthSteps(w, gw), depth, count, frameTag);
}

int visibleRunWrite(float w, float gw, uint32_t* depth, int count, uint32_t frameTag) {
  return visibleRunWrite(depthSteps(w, gw), depth, count, frameTag);
}
