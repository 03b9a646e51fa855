/*
 * Drives the heard-position functions with made-up times, so no audio device or real clock is
 * involved. Each callback turns the previous callback clock, an output frame and an arrival time
 * into a new clock; a read then combines that clock with the block the source last mixed. The
 * clock has to be carried from one callback to the next, because the damping works from the
 * previous one.
 */
#include "platform/HeardPosition.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
constexpr int kRate = 48000;
constexpr int kBuffer = 960;  // 20 ms device buffers
// Truncated to 20833, so a buffer comes to 19999680 ns, 320 short of 20 ms.
constexpr int64_t kNsPerFrame = 1000000000 / kRate;
}  // namespace

// A piece that plays from 0 while callbacks come every buffer, early or late
// by up to 3 ms: read every 0.5 ms, the position follows the steady clock
// one buffer behind, in steps of about 0.5 ms and never past what was mixed.
TEST(HeardPosition, RunsSmoothlyBetweenJitteryCallbacks) {
  const int64_t jitterNs[] = {0, 3000000, -2000000, 1000000, -3000000, 2500000, 0, -1000000};
  SourceClock source;
  source.playing = true;
  CallbackClock callback;
  int64_t previous = 0, largestStep = 0, largestBack = 0;
  int next = 0;
  for (int64_t nowNs = 0; nowNs < 400000000; nowNs += 500000) {
    int64_t dueNs = next * kBuffer * kNsPerFrame + jitterNs[next % 8];
    if (nowNs >= dueNs) {
      callback = nextCallbackClock(callback, static_cast<int64_t>(next) * kBuffer, nowNs + 1, kRate, kBuffer);
      source.blockStartFrames = callback.outputFrame;
      source.blockEndFrames = callback.outputFrame + kBuffer;
      source.blockOutputFrame = callback.outputFrame;
      ++next;
    }
    int64_t heard = heardFrames(source, callback, nowNs, kRate, kBuffer);
    ASSERT_LE(heard, source.blockEndFrames);
    ASSERT_GE(heard, 0);
    // The first 50 ms are left out: the ideal position starts a whole buffer below zero, where no
    // read may go.
    if (nowNs > 50000000) {
      int64_t ideal = nowNs / kNsPerFrame - kBuffer;
      ASSERT_NEAR(static_cast<double>(heard), static_cast<double>(ideal), 4.0 * kRate / 1000) << nowNs;
      largestStep = std::max(largestStep, heard - previous);
      largestBack = std::max(largestBack, previous - heard);
    }
    previous = heard;
  }
  EXPECT_LE(largestStep, kRate * 3 / 2000) << "at most 1.5 ms in one 0.5 ms step";
  EXPECT_LE(largestBack, kRate / 1000) << "jitter damped to well under 1 ms";
}

TEST(HeardPosition, CallbackClockDampsJitterAndResetsAfterAStall) {
  CallbackClock first = nextCallbackClock({}, 0, 5000000000, kRate, kBuffer);
  EXPECT_EQ(first.steadyNs, 5000000000);
  CallbackClock late = nextCallbackClock(first, kBuffer, 5000000000 + 20000000 + 8000000, kRate, kBuffer);
  EXPECT_EQ(late.outputFrame, kBuffer);
  EXPECT_EQ(late.steadyNs, 5000000000 + 20000000 + 1000000) << "an eighth of 8 ms late";
  // Due near 5.041 s but arriving at 9 s, this callback is taken at its own time, not moved an
  // eighth of the way.
  CallbackClock stalled = nextCallbackClock(late, 2 * kBuffer, 9000000000, kRate, kBuffer);
  EXPECT_EQ(stalled.steadyNs, 9000000000);
}

TEST(HeardPosition, StaysBetweenTheSeekAndWhatWasMixed) {
  SourceClock source;
  source.playing = true;
  source.floorFrames = source.blockStartFrames = 100000;  // just seeked, nothing mixed from there yet
  source.blockEndFrames = 100000;
  source.blockOutputFrame = 5000;
  CallbackClock callback{4000, 0};
  // The block's start and end are equal, so the result is held at 100000 however much time has
  // passed.
  EXPECT_EQ(heardFrames(source, callback, 0, kRate, kBuffer), 100000);
  EXPECT_EQ(heardFrames(source, callback, 1000000000, kRate, kBuffer), 100000) << "a stalled device holds";

  source.blockEndFrames = 100000 + kBuffer;  // one block mixed at output frame 5000
  callback = {5000, 0};
  EXPECT_EQ(heardFrames(source, callback, 0, kRate, kBuffer), 100000) << "still the buffer before";
  // 30 ms are 1440 frames; less the 960 of the buffer before, 480 of this block have been heard.
  EXPECT_EQ(heardFrames(source, callback, 30 * 1000000, kRate, kBuffer), 100000 + 480);
  EXPECT_EQ(heardFrames(source, callback, 999 * 1000000, kRate, kBuffer), 100000 + kBuffer);

  // The same 30 ms that gave 480 frames while playing now gives the block's end.
  source.playing = false;
  EXPECT_EQ(heardFrames(source, callback, 30 * 1000000, kRate, kBuffer), 100000 + kBuffer) << "stopped: where it stopped";
}
