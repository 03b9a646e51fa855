#pragma once
// Stand-ins for the sound tests: a recording sound system whose every call is
// written down and whose answers the test sets, and the deterministic run of
// the real rendered sound system paced as the player's frame loop paces it.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PlatformOptions.h"
#include "platform/SoundSystem.h"
#include "platform/Timer.h"
#include "sound/DemoClock.h"

class ManualTimeSource final : public TimeSource {
 public:
  double now() const override { return seconds; }
  double seconds = 100.0;
};

struct FakeSound {
  std::vector<std::string> calls;
  int factoryCalls = 0;
  std::optional<SoundLibrary> outdated;
  bool initSucceeds = true;
  bool loadsFail = false;
  std::string loadProblem;        // what a failed load says
  std::string moduleLoadProblem;  // what a module whose body failed says
  bool hasOutput = true;
  int nextHandle = 1;
  int timeMs = 0;
  bool finished = false;
  int streamChannel = 0;
  float level = 0.0f;
};

class RecordingSoundSystem final : public SoundSystem {
 public:
  explicit RecordingSoundSystem(FakeSound& fake) : fake_(fake) {}
  std::optional<SoundLibrary> outdatedLibrary() override { return note("outdatedLibrary"), fake_.outdated; }
  bool init(int rate, int channels) override { return note("init", rate, channels), fake_.initSucceeds; }
  void close() override { note("close"); }
  // A question that changes nothing: not written down.
  bool hasOutput() const override { return fake_.hasOutput; }
  std::string lastLoadProblem() const override { return fake_.loadProblem; }
  std::string moduleLoadProblem(int) override { return fake_.moduleLoadProblem; }
  int loadModule(const std::string& name) override { return note("loadModule " + name), load(); }
  void playModule(int m) override { note("playModule", m); }
  void setModuleOrder(int m, int order) override { note("setModuleOrder", m, order); }
  void stopModule(int m) override { note("stopModule", m); }
  void freeModule(int m) override { note("freeModule", m); }
  int moduleTimeMs(int m) override { return note("moduleTimeMs", m), fake_.timeMs; }
  bool moduleFinished(int m) override { return note("moduleFinished", m), fake_.finished; }
  void setModuleMasterVolume(int m, int v) override { note("setModuleMasterVolume", m, v); }
  int openStream(const std::string& name) override { return note("openStream " + name), load(); }
  int playStream(int s) override { return note("playStream", s), fake_.streamChannel; }
  void setStreamTimeMs(int s, int ms) override { note("setStreamTimeMs", s, ms); }
  int streamTimeMs(int s) override { return note("streamTimeMs", s), fake_.timeMs; }
  bool streamFinished(int s) override { return note("streamFinished", s), fake_.finished; }
  void stopStream(int s) override { note("stopStream", s); }
  void closeStream(int s) override { note("closeStream", s); }
  float channelLevel(int c) override { return note("channelLevel", c), fake_.level; }
  void setChannelVolume(int c, int v) override { note("setChannelVolume", c, v); }
  void framePresented() override { note("framePresented"); }

 private:
  template <class... Ints>
  void note(const std::string& call, Ints... values) {
    std::string text = call;
    ((text += " " + std::to_string(values)), ...);
    fake_.calls.push_back(text);
  }
  int load() { return fake_.loadsFail ? 0 : fake_.nextHandle++; }
  FakeSound& fake_;
};

// A timer reading 100 s on a manual source and a recording sound system;
// `init` starts the demo clock with them.
struct RecordedSound {
  void init() {
    initSound(timer, [this] {
      ++fake.factoryCalls;
      return std::make_unique<RecordingSoundSystem>(fake);
    });
  }
  // The calls made since the last look.
  std::vector<std::string> takeCalls() { return std::exchange(fake.calls, {}); }

  ManualTimeSource source;
  Timer timer{source};
  FakeSound fake;
};

// How a run's music is heard: mixed by the real rendered sound system, not
// at all (NOSOUND), or through a sound system without a device.
enum class Hearing { Rendered, NoSound, NoDevice };

// The real rendered sound system at 25 pictures a second or `fps` (capturing
// to `captureDir` when given), with the virtual clock of deterministic runs;
// or, by `hearing`, the same clock with no sound or no sound device.
class DeterministicRun {
 public:
  static constexpr int kFps = 25;
  static constexpr size_t kFrameSamples = 44100 / kFps;  // stereo frames of sound a picture

  explicit DeterministicRun(const std::string& captureDir = "", Hearing hearing = Hearing::Rendered,
                            double fps = kFps)
      : frames_(fps), timer_(frames_) {
    resetSoundForTests();
    PlatformOptions options;
    options.headless = true;
    options.framesPerSecond = fps;
    options.captureDir = captureDir;
    if (hearing == Hearing::NoSound) disableSound();
    if (hearing == Hearing::NoDevice) initSound(timer_, [] { return makeNullSoundSystem(); }, fps);
    else initSound(timer_, options);
  }
  ~DeterministicRun() { resetSoundForTests(); }
  // One pass of the frame loop: read the time, present, advance the virtual
  // clock, let the sound mix that picture; returns the demo time it read.
  float frame() {
    float t = demoTime();
    frames_.advanceFrame();
    soundFramePresented();
    return t;
  }

 private:
  FrameTimeSource frames_;
  Timer timer_;
};
