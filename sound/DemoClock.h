#pragma once
// The demo time: the position of the music that plays plus `timeOffset`, or,
// while no music is loaded, the timer plus that offset.
class Timer;

// Sets noSound: the sound library is then never initialised or called.
void disableSound();
bool soundDisabled();
// Restarts the clock at 0 on `timer` (which must outlive the run) and, unless
// noSound, initialises the sound library.
void initSound(Timer& timer);
float demoTime();
void closeSound();
// Back to the start state (no timer, sound on); for tests.
void resetSoundForTests();
