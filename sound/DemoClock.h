#pragma once
// The demo time and the music. The demo time is the position of the music
// that plays plus `timeOffset`, or, while no music is loaded, the timer plus
// that offset; once the music has played to its end the timer takes over,
// going on from the music's end at the pace the music kept. One piece of
// music plays at a time. Every call comes from the main thread.
#include <functional>
#include <memory>
#include <string>

class Timer;
class SoundSystem;
struct PlatformOptions;

using SoundSystemFactory = std::function<std::unique_ptr<SoundSystem>()>;

// Sets noSound: the sound library is then never initialised or called.
void disableSound();
bool soundDisabled();
// Restarts the clock at 0 on `timer` (which must outlive the run) and, unless
// noSound, makes the sound system for `options` and initialises it. Throws
// `error` when a library is too old or the output cannot be initialised.
void initSound(Timer& timer, const PlatformOptions& options);
// The same with the sound system that `makeSystem` builds (called only
// without noSound); for tests. With a frame rate (`framesPerSecond` > 0, the
// virtual clock of DEMOPLAYER_FPS), music that cannot be heard is mixed
// silently at that rate for its clock, so the clock reads what heard music
// would read, picture by picture.
void initSound(Timer& timer, const SoundSystemFactory& makeSystem, double framesPerSecond = 0.0);
float demoTime();
// The smoothed level of the music, 0 to 1: it follows the level of the last
// stream's channel by at most 2.5 per second of demo time.
float soundLevel();
// Called by the frame loop once per presented frame.
void soundFramePresented();
// Stops and releases the music and closes the sound system.
void closeSound();

// What a music player does when it first executes: restarts the clock at
// `timeOffset`, stops and releases what plays, then (unless noSound) loads
// `fileName` from disk and plays it from song position `order` (a module) or
// `order` seconds into the file (an MP3 stream). Music that cannot be heard
// (noSound, no sound device) is not played, but the clock still follows it:
// with a frame rate it is mixed silently and read as heard music is; in real
// time the clock starts at `timeOffset` plus the music's start and runs on
// the timer. `who` names the player in the error for a file name outside the
// demo folder.
void startModule(const std::string& fileName, int order, float timeOffset, const char* who = "ModulePlayer");
void startStream(const std::string& fileName, int order, float timeOffset, const char* who = "Mp3Player");
// True while a module or a stream is loaded.
bool musicLoaded();
// Sets the volume (0 to 1) of the loaded module, or else of the last
// stream's channel, as 0 to 255.
void setMusicVolume(float volume);

// Back to the start state (no timer, no sound system, sound on); for tests.
void resetSoundForTests();
