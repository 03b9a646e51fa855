#pragma once
// The frame loop's keyboard step: a waiting key is read only when the display
// reported a waiting key on the previous frame as well. Escape throws the plain
// text "exit by user (escape key)"; Space logs the demo time cut to tenths.
// A caught stop signal (SIGINT, SIGTERM, SIGHUP) ends the run the same way,
// with the plain text "exit by signal (SIGTERM)" (core/StopRequest.h).
class Display;

class KeyPoller {
 public:
  void poll(Display& display, float t);

 private:
  bool pendingBefore_ = false;
};
