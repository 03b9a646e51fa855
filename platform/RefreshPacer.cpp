#include "platform/RefreshPacer.h"

#include <chrono>
#include <cmath>
#include <thread>

double RefreshPacer::nextTickAfter(double now) {
  if (!started_) {
    started_ = true;
    origin_ = now;
    lastTick_ = 0;
  }
  const auto tickTime = [&](int64_t tick) { return origin_ + static_cast<double>(tick) / kTicksPerSecond; };
  // The clock's time since the grid's start stays far below 2^53 ticks.
  int64_t tick = static_cast<int64_t>(std::floor((now - origin_) * kTicksPerSecond)) + 1;
  if (tick <= lastTick_) tick = lastTick_ + 1;
  while (tickTime(tick) <= now) ++tick;  // round-off at a tick's own time
  lastTick_ = tick;
  return tickTime(tick);
}

void RefreshPacer::waitForNextTick() {
  const double tick = nextTickAfter(clock_.now());
  // A signal may cut a sleep short; the run's end is noticed at the next frame.
  for (double now = clock_.now(); now < tick; now = clock_.now())
    std::this_thread::sleep_for(std::chrono::duration<double>(tick - now));
}
