#include "sound/DemoClock.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>

#include "core/DemoPath.h"
#include "core/Error.h"
#include "core/FloatConversion.h"
#include "core/InputFile.h"
#include "core/LogStream.h"
#include "platform/PlatformOptions.h"
#include "platform/SoundSystem.h"
#include "platform/TerminalText.h"
#include "platform/Timer.h"

namespace {
constexpr int kMixRate = 44100;
constexpr int kChannels = 32;
constexpr float kLevelSlewPerSecond = 2.5f;

struct SoundState {
  float timeOffset = 0.0f;
  Timer* demoTimer = nullptr;
  bool noSound = false;
  int currentModule = 0;
  int currentStream = 0;
  int streamChannel = 0;
  float lastLevel = 0.0f;
  float lastLevelTime = 0.0f;
  // The music has played to its end and the timer runs on from its last position.
  bool musicOnTimer = false;
  // The last reading of the music taken before its end: its position and the
  // timer's time then. Once the end is heard the timer goes on from there.
  bool haveMusicReading = false;
  int lastMusicMs = 0;
  double lastMusicReadingTimer = 0.0;
  std::string musicFileName;  // of the piece loaded last
  std::unique_ptr<SoundSystem> system;  // null under noSound and before initSound
  // In a run with a fixed frame rate, music that cannot be heard is mixed
  // here, silently, for its clock alone: its position then reads what the
  // heard music's would, to the millisecond and past its end, so the
  // pictures are the same with or without sound. Null otherwise.
  std::unique_ptr<SoundSystem> silent;
  int silentModule = 0;
  int silentStream = 0;
};

SoundState& sound() {
  static SoundState state;
  return state;
}

void restartTimer(SoundState& state, double seconds) {
  if (!state.demoTimer) return;
  state.demoTimer->stop();
  state.demoTimer->set(seconds);
  state.demoTimer->start();
}

// Stops and releases the music of `system` (a handle is never set without it).
void stopMusic(SoundSystem* system, int& module, int& stream) {
  if (module) {
    system->stopModule(module);
    system->freeModule(module);
  }
  if (stream) {
    system->stopStream(stream);
    system->closeStream(stream);
  }
  module = 0;
  stream = 0;
}

void stopMusic(SoundState& state) {
  stopMusic(state.system.get(), state.currentModule, state.currentStream);
  stopMusic(state.silent.get(), state.silentModule, state.silentStream);
}

// The start every music player shares: the file checked, the timer restarted
// at the offset, the old music stopped and the load logged; false when there
// is no sound to start.
bool beginMusicStart(SoundState& state, const std::string& fileName, float timeOffset, const char* who) {
  requireInsideDemoFolder(fileName, who);
  restartTimer(state, 0.0);
  state.timeOffset = timeOffset;
  state.musicOnTimer = false;
  state.haveMusicReading = false;
  stopMusic(state);
  if (state.noSound || !state.system) return false;
  logStream() << "loading of " << fileName << std::endl;
  state.musicFileName = fileName;
  InputFile::rememberDiskFile(fileName);  // read from disk: no tool may write over it
  return true;
}

// Said once for each piece that cannot be played: the log keeps its line, and
// standard error names the file and why, since the demo then plays silent.
void tellFailedLoad(const std::string& fileName, const std::string& problem) {
  logStream() << "loading of " << fileName << " failed" << std::endl;
  printMessage("could not load " + fileName + (problem.empty() ? "" : " (" + problem + ")") +
               ", the demo runs on its timer");
}

// Without a sound device every load fails, whatever the file: the log then
// names the missing device, not a failed load (the device was told at start-up).
void endMusicLoad(const SoundSystem& system, int handle, const std::string& fileName) {
  if (!handle && !system.hasOutput()) logStream() << "no sound device, " << fileName << " is not played" << std::endl;
  else if (!handle) tellFailedLoad(fileName, system.lastLoadProblem());
  logStream() << "playing of " << fileName << std::endl;
}

// Under noSound, or with nothing to play the music on, the music is not heard.
bool musicUnheard(const SoundState& state) { return state.noSound || !state.system || !state.system->hasOutput(); }

// Music that is not heard still sets the clock where it would be heard. In a
// run with a fixed frame rate it is mixed silently and carries the clock as
// heard music does (see SoundState::silent). In real time the timer runs on
// from the music's start, so the timeline is the one the music would give;
// music that does not load has no start: the timer stays at 0, as after a
// failed load with sound.
void startOnTimer(SoundState& state, std::optional<int> startMs) {
  if (startMs) restartTimer(state, *startMs / 1000.0);
}

// A module loaded on `system` and played from song position `order`; its handle.
int playModuleOn(SoundSystem& system, const std::string& fileName, int order) {
  int module = system.loadModule(fileName);
  system.playModule(module);
  system.setModuleOrder(module, order);
  return module;
}

// A stream opened on `system` and played from `ms` into the file; its handle,
// and the channel it plays on in `channel`.
int playStreamOn(SoundSystem& system, const std::string& fileName, int ms, int& channel) {
  int stream = system.openStream(fileName);
  channel = system.playStream(stream);
  system.setStreamTimeMs(stream, ms);
  return stream;
}

double timerSeconds(const SoundState& state) { return state.demoTimer ? state.demoTimer->time() : 0.0; }

float timerTime(const SoundState& state) { return static_cast<float>(timerSeconds(state) + state.timeOffset); }

// The music's time in seconds; once its end has been heard, the timer carries
// on instead, so a wait past the end of the music still ends. The end came
// somewhere between the last reading and this one, so the timer goes on from
// the last reading by the time since then, as the music would have (never
// from before the end): no picture repeats a time and none is lost.
float musicTime(SoundState& state, bool finished, int ms) {
  if (!finished) {
    state.haveMusicReading = true;
    state.lastMusicMs = ms;
    state.lastMusicReadingTimer = timerSeconds(state);
    return static_cast<float>(ms) / 1000.0f + state.timeOffset;
  }
  state.musicOnTimer = true;
  if (!state.haveMusicReading) {  // ended before it was first read: from its end
    restartTimer(state, ms / 1000.0);
    return static_cast<float>(ms) / 1000.0f + state.timeOffset;
  }
  double sinceLastReading = timerSeconds(state) - state.lastMusicReadingTimer;
  restartTimer(state, std::max(state.lastMusicMs / 1000.0 + sinceLastReading, ms / 1000.0));
  return timerTime(state);
}
}  // namespace

void disableSound() { sound().noSound = true; }
bool soundDisabled() { return sound().noSound; }

void initSound(Timer& timer, const PlatformOptions& options) {
  initSound(timer, [&options] { return makeSoundSystem(options); }, options.framesPerSecond);
}

void initSound(Timer& timer, const SoundSystemFactory& makeSystem, double framesPerSecond) {
  closeSound();  // a second start-up replaces the first one's sound system
  SoundState& state = sound();
  state.demoTimer = &timer;
  restartTimer(state, 0.0);
  state.timeOffset = 0.0f;
  if (!state.noSound) {
    state.system = makeSystem();
    if (std::optional<SoundLibrary> outdated = state.system->outdatedLibrary())
      throw error(std::string(outdated->name) + " : wrong dll version or " + outdated->file + " not found");
    if (!state.system->init(kMixRate, kChannels)) throw error("SDL2 : sound init failure !");
  }
  if (framesPerSecond > 0.0 && musicUnheard(state)) {
    state.silent = makeSilentSoundSystem(framesPerSecond);
    state.silent->init(kMixRate, kChannels);
  }
}

float demoTime() {
  SoundState& state = sound();
  if (!state.musicOnTimer) {
    // The heard music, or else the music mixed silently for its clock.
    bool heard = state.currentModule || state.currentStream;
    SoundSystem* system = heard ? state.system.get() : state.silent.get();
    int module = heard ? state.currentModule : state.silentModule;
    int stream = heard ? state.currentStream : state.silentStream;
    if (module) {
      bool finished = system->moduleFinished(module);
      // A module whose body failed to load once its handle was given never
      // played: the clock runs on the timer, as after a load that failed at once.
      std::string problem = finished ? system->moduleLoadProblem(module) : std::string();
      if (!problem.empty()) {
        if (heard) tellFailedLoad(state.musicFileName, problem);
        state.musicOnTimer = true;
        return timerTime(state);
      }
      return musicTime(state, finished, system->moduleTimeMs(module));
    }
    if (stream) {
      bool finished = system->streamFinished(stream);
      return musicTime(state, finished, system->streamTimeMs(stream));
    }
  }
  return timerTime(state);
}

float soundLevel() {
  SoundState& state = sound();
  float reading = 0.0f;
  if (!state.noSound && state.system) reading = state.system->channelLevel(state.streamChannel);
  reading = reading > 0.0f ? std::min(reading, 1.0f) : 0.0f;  // NaN reads 0
  float t = demoTime();
  // A clock that went back (a player restarted it) holds the level for this
  // call; with the elapsed time taken with its sign the step would turn
  // negative and push the level out of 0..1.
  float step = std::max(t - state.lastLevelTime, 0.0f) * kLevelSlewPerSecond;
  state.lastLevelTime = t;
  float difference = reading - state.lastLevel;
  if (difference > step) state.lastLevel += step;
  else if (difference < -step) state.lastLevel -= step;
  else state.lastLevel = reading;
  return state.lastLevel;
}

void soundFramePresented() {
  SoundState& state = sound();
  if (state.system) state.system->framePresented();
  if (state.silent) state.silent->framePresented();
}

void closeSound() {
  SoundState& state = sound();
  stopMusic(state);
  if (!state.noSound && state.system) state.system->close();
  state.system.reset();
  if (state.silent) state.silent->close();
  state.silent.reset();
}

void startModule(const std::string& fileName, int order, float timeOffset, const char* who) {
  SoundState& state = sound();
  if (beginMusicStart(state, fileName, timeOffset, who)) {
    state.currentModule = playModuleOn(*state.system, fileName, order);
    endMusicLoad(*state.system, state.currentModule, fileName);
  }
  if (!musicUnheard(state)) return;
  InputFile::rememberDiskFile(fileName);  // read from disk: no tool may write over it
  if (state.silent) state.silentModule = playModuleOn(*state.silent, fileName, order);
  else startOnTimer(state, unheardModuleStartMs(fileName, order, kMixRate));
}

void startStream(const std::string& fileName, int order, float timeOffset, const char* who) {
  SoundState& state = sound();
  int ms = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(order) * 1000, 0, INT32_MAX));
  if (beginMusicStart(state, fileName, timeOffset, who)) {
    state.currentStream = playStreamOn(*state.system, fileName, ms, state.streamChannel);
    endMusicLoad(*state.system, state.currentStream, fileName);
  }
  if (!musicUnheard(state)) return;
  InputFile::rememberDiskFile(fileName);  // read from disk: no tool may write over it
  int silentChannel = 0;  // the level is never read from the silent system
  if (state.silent) state.silentStream = playStreamOn(*state.silent, fileName, ms, silentChannel);
  else startOnTimer(state, unheardStreamStartMs(fileName, ms, kMixRate));
}

bool musicLoaded() {
  SoundState& state = sound();
  return state.currentModule != 0 || state.currentStream != 0;
}

void setMusicVolume(float volume) {
  SoundState& state = sound();
  if (!musicLoaded()) return;
  int k = std::clamp(truncToInt(volume * 255.0f), 0, 255);
  if (state.currentModule) state.system->setModuleMasterVolume(state.currentModule, k);
  else state.system->setChannelVolume(state.streamChannel, k);
}

void resetSoundForTests() {
  SoundState& state = sound();
  if (state.system) state.system->close();
  if (state.silent) state.silent->close();
  state = SoundState{};
}
