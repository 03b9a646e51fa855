#include "sound/DemoClock.h"

#include "platform/Timer.h"

namespace {
struct SoundState {
  float timeOffset = 0.0f;
  Timer* demoTimer = nullptr;
  bool noSound = false;
};

SoundState& sound() {
  static SoundState state;
  return state;
}
}  // namespace

void disableSound() { sound().noSound = true; }
bool soundDisabled() { return sound().noSound; }

void initSound(Timer& timer) {
  SoundState& state = sound();
  state.demoTimer = &timer;
  timer.stop();
  timer.set(0.0);
  timer.start();
}

float demoTime() {
  SoundState& state = sound();
  double timerSeconds = state.demoTimer ? state.demoTimer->time() : 0.0;
  return static_cast<float>(timerSeconds) + state.timeOffset;
}

void closeSound() {}

void resetSoundForTests() { sound() = SoundState{}; }
