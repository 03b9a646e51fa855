#pragma once
// The part of the sound system that the SDL and rendered backends share: the
// table of loaded music, the channels, the volumes and the mixing itself.
// A backend calls enableMixing() in init, then mix() from wherever its output
// wants frames (the audio callback, or once per presented frame), and says
// how a published position is heard (heardFrames). Without enableMixing()
// every load fails: that is the null backend.
//
// A module whose header libopenmpt takes for one of its formats gets its
// handle at once while its decoder is made on a worker thread (the first one
// in a process costs about half of the player's start-up): the first frame is
// drawn meanwhile. Set-orders asked while it loads wait for it; the first call
// that needs the decoder (a position, a level of its end, a mix) waits for it.
// A body that then fails to load leaves a module that has ended at time 0.
//
// Threads: every SoundSystem call comes from the main thread; mix() may run on
// the audio thread. One lock, kept inside this class, serialises mix() with
// the calls that change what plays; positions and levels are published
// through SeqLocked records and read without it. Slot bookkeeping is written
// only by the main thread (under the lock) so the main thread reads it freely.
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/HeardPosition.h"
#include "platform/MusicDecoder.h"
#include "platform/SeqLocked.h"
#include "platform/SoundSystem.h"

class MusicMixer : public SoundSystem {
 public:
  static constexpr int kMaxMusic = 8;        // pieces loaded at once; a further load fails
  static constexpr int kBlockFrames = 1024;  // mix() works in blocks of at most this
  static_assert((kMaxMusic & (kMaxMusic - 1)) == 0, "a handle keeps its slot in its low bits");

  MusicMixer();
  ~MusicMixer() override;

  std::optional<SoundLibrary> outdatedLibrary() override;
  bool hasOutput() const override { return mixingEnabled(); }
  std::string lastLoadProblem() const override { return lastLoadProblem_; }
  std::string moduleLoadProblem(int module) override;

  int loadModule(const std::string& fileName) override;
  void playModule(int module) override { play(module, Kind::Module); }
  void setModuleOrder(int module, int order) override;
  void stopModule(int module) override { stop(module, Kind::Module); }
  void freeModule(int module) override { release(module, Kind::Module); }
  int moduleTimeMs(int module) override { return timeMs(module, Kind::Module); }
  bool moduleFinished(int module) override { return finished(module, Kind::Module); }
  void setModuleMasterVolume(int module, int volume) override;

  int openStream(const std::string& fileName) override;
  int playStream(int stream) override { return play(stream, Kind::Stream); }
  void setStreamTimeMs(int stream, int ms) override;
  int streamTimeMs(int stream) override { return timeMs(stream, Kind::Stream); }
  bool streamFinished(int stream) override { return finished(stream, Kind::Stream); }
  void stopStream(int stream) override { stop(stream, Kind::Stream); }
  void closeStream(int stream) override { release(stream, Kind::Stream); }

  float channelLevel(int channel) override;
  void setChannelVolume(int channel, int volume) override;

  // A position of `frames` output frames at `rate`, in ms as timeMs gives it.
  static int msOfFrames(int64_t frames, int rate);

 protected:
  // Loads are accepted from now on, mixed at `rate` on `maxChannels` channels.
  void enableMixing(int rate, int maxChannels);
  // Frees all music; loads fail again.
  void disableMixing();
  bool mixingEnabled() const { return rate_ > 0; }
  int rate() const { return rate_; }
  // Mixes the next `frames` output frames into `stereo` (2 * frames floats)
  // and publishes the positions; returns the output frame it began at. A
  // module still loading is waited for, or, without `waitForLoads` (an audio
  // callback), left silent and in place until a later call finds it loaded.
  int64_t mix(float* stereo, int frames, bool waitForLoads = true);
  // The heard position for a piece's published record.
  virtual int64_t heardFrames(const SourceClock& clock) const = 0;

 private:
  enum class Kind { None, Module, Stream };
  // What a module's loading on the worker thread gives.
  struct LoadedModule {
    std::unique_ptr<MusicDecoder> decoder;
    std::string problem;  // why there is no decoder
  };
  struct Slot {
    int handle = 0;
    Kind kind = Kind::None;
    int channel = -1;  // -1 while stopped
    float gain = 1.0f;
    std::unique_ptr<MusicDecoder> decoder;
    std::future<LoadedModule> pendingDecoder;  // while the module loads
    std::atomic<bool> loading{false};  // pendingDecoder is valid; read by the main thread without the lock
    std::vector<int> pendingOrders;    // set-orders asked while it loads
    bool failed = false;               // the module's body did not load: it stays ended
    std::string loadProblem;           // and why
    int64_t position = 0;  // output frames into the music
    int64_t floor = 0;     // position at the last play, seek or set-order
    bool ended = false;
    uint32_t generation = 0;
    int64_t lastHeard = 0;  // main thread: keeps the reading from stepping back
    uint32_t lastHeardGeneration = 0;
    SeqLocked<SourceClock> clock;
  };

  // A new slot for the decoder (or the one loading); 0, with `problem` as the
  // last load's problem, when there is neither or no free slot.
  int insert(Kind kind, std::unique_ptr<MusicDecoder> decoder, const std::string& problem,
             std::future<LoadedModule> pendingDecoder = {});
  // Waits for a loading module's decoder and applies the set-orders asked meanwhile; under the lock.
  void settle(Slot& slot);
  // settle() from the main thread, which reads slots without the lock.
  void settleLoaded(Slot& slot);
  Slot* find(int handle, Kind kind);
  Slot* onChannel(int channel);
  int play(int handle, Kind kind);
  void stop(int handle, Kind kind);
  void release(int handle, Kind kind);
  int timeMs(int handle, Kind kind);
  bool finished(int handle, Kind kind);
  void reposition(Slot& slot, int64_t position);
  void publish(Slot& slot, int64_t blockStart, int64_t blockOutputFrame, float level);
  static void setGain(Slot& slot, int volume);
  int64_t heardPosition(Slot& slot);

  std::mutex lock_;
  Slot slots_[kMaxMusic];
  uint32_t nextSerial_ = 1;
  int rate_ = 0;
  int maxChannels_ = 0;
  int64_t mixedFrames_ = 0;
  std::vector<float> scratch_;  // one block, for the second piece and on
  std::string lastLoadProblem_;  // main thread
};
