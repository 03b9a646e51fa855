#pragma once
// The display library's timer as the demo clock uses it: set, start, stop and
// read, in seconds. It runs on a TimeSource: the steady clock, or the virtual
// clock of deterministic runs that advances exactly one frame per present.
#include <cstdint>

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual double now() const = 0;  // seconds, monotonic
};

// Seconds of std::chrono::steady_clock.
class SteadyTimeSource final : public TimeSource {
 public:
  double now() const override;
};

// Advances by 1/fps each time advanceFrame() is called (once per presented frame).
class FrameTimeSource final : public TimeSource {
 public:
  explicit FrameTimeSource(double framesPerSecond) : framesPerSecond_(framesPerSecond) {}
  double now() const override { return static_cast<double>(frames_) / framesPerSecond_; }
  void advanceFrame() { ++frames_; }
  int64_t frames() const { return frames_; }

 private:
  double framesPerSecond_;
  int64_t frames_ = 0;
};

class Timer {
 public:
  explicit Timer(const TimeSource& source) : source_(&source) {}
  void set(double seconds);
  void start();
  void stop();
  double time() const;

 private:
  const TimeSource* source_;
  double base_ = 0.0;      // timer value when it was last started or set
  double startedAt_ = 0.0; // source time when it was last started or set
  bool running_ = false;
};
