/*
 * While running, time() adds the source time elapsed since startedAt_ to base_; stop() folds that
 * sum into base_ before clearing running_, so the reading holds.
 */
#include "platform/Timer.h"

#include <chrono>

double SteadyTimeSource::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Timer::set(double seconds) {
  base_ = seconds;
  startedAt_ = source_->now();
}

void Timer::start() {
  if (running_) return;
  startedAt_ = source_->now();
  running_ = true;
}

void Timer::stop() {
  if (!running_) return;
  base_ = time();
  running_ = false;
}

double Timer::time() const { return running_ ? base_ + (source_->now() - startedAt_) : base_; }
