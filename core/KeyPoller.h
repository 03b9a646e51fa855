#pragma once
// The frame loop's keyboard step: a waiting key is read only when the display
// reported a waiting key on the previous frame as well. Escape throws the plain
// text "exit by user (escape key)"; Space logs the demo time cut to tenths.
// A caught stop signal (SIGINT, SIGTERM, SIGHUP) ends the run the same way,
// with the plain text "exit by signal (SIGTERM)" (the signal's name).
class Display;

class KeyPoller {
 public:
  void poll(Display& display, float t);
  // The stop signal that ended the run, 0 when none did.
  int endingSignal() const { return endingSignal_; }

 private:
  bool pendingBefore_ = false;
  int endingSignal_ = 0;
};
