/*
 * Turns the published clocks into a heard position, keeping no state itself: nextCallbackClock
 * smooths the time a callback ran, and heardFrames subtracts the latency, extrapolates from that
 * time and clamps to what was mixed.
 */
#include "platform/HeardPosition.h"

#include <algorithm>

int64_t heardFrames(const SourceClock& source, const CallbackClock& callback, int64_t nowNs, int rate,
                    int latencyFrames) {
  if (!source.playing) return source.blockEndFrames;
  // Negative while the smoothed time of the callback is still ahead: the
  // block before it is being heard then.
  int64_t twoBuffersNs = 2 * static_cast<int64_t>(latencyFrames) * 1000000000 / rate;
  int64_t sinceCallbackNs = std::clamp<int64_t>(nowNs - callback.steadyNs, -twoBuffersNs, twoBuffersNs);
  int64_t heardOutputFrame = callback.outputFrame - latencyFrames + sinceCallbackNs * rate / 1000000000;
  // At 48000 Hz with 480 frames of latency, 5 ms after the callback gives 240 frames before the
  // callback's output frame.
  int64_t heard = source.blockStartFrames + (heardOutputFrame - source.blockOutputFrame);
  return std::clamp(heard, source.floorFrames, std::max(source.floorFrames, source.blockEndFrames));
}

CallbackClock nextCallbackClock(const CallbackClock& previous, int64_t outputFrame, int64_t nowNs, int rate,
                                int latencyFrames) {
  int64_t expectedNs = previous.steadyNs + (outputFrame - previous.outputFrame) * 1000000000 / rate;
  int64_t offNs = nowNs - expectedNs;
  int64_t bufferNs = static_cast<int64_t>(latencyFrames) * 1000000000 / rate;
  if (previous.steadyNs == 0 || offNs > 2 * bufferNs || offNs < -2 * bufferNs) return {outputFrame, nowNs};
  // With 10 ms of latency, a callback 4 ms late moves the clock by 0.5 ms.
  return {outputFrame, expectedNs + offNs / 8};
}
