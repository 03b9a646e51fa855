#pragma once
// Paces the presents of a real-time run that nothing else paces: headless, or
// a window whose renderer does not wait for the display's refresh. After each
// present the frame loop waits for the next tick of a 60 Hz grid of the
// steady clock, laid at the first present, so at most one frame is shown per
// tick and no core spins on frames nobody sees. A frame that took longer than
// a tick waits for the next tick to come, not for those it missed: frames
// never come in a burst. Only when a frame starts is decided here; its demo
// time is still read from the clock as the frame starts, so the clock stays
// exact (the headless music is mixed up to the steady clock's time as ever).
#include <cstdint>

#include "platform/Timer.h"

class RefreshPacer {
 public:
  static constexpr double kTicksPerSecond = 60.0;

  explicit RefreshPacer(const TimeSource& clock) : clock_(clock) {}
  // The time of the tick to wait for after a present at `now`: the first
  // tick of the grid after `now` and after the last one given. The first
  // call lays the grid at `now`.
  double nextTickAfter(double now);
  // Waits on the clock until nextTickAfter(its time now).
  void waitForNextTick();

 private:
  const TimeSource& clock_;
  bool started_ = false;
  double origin_ = 0.0;
  int64_t lastTick_ = 0;
};
