// The sound card backend: an SDL2 audio device whose callback mixes the music.
// Without a device (no audio driver, no card) it stays silent and every load
// fails, as the null backend does; the player then runs on its timer. What
// the audio libraries print while the device is opened is held back and
// shown only when it opens: a failure is told by the one "no sound device"
// line.
#include <chrono>

#include "platform/HeldBackStderr.h"
#include "platform/MusicMixer.h"
#include "platform/SdlLibrary.h"
#include "platform/TerminalText.h"

namespace {
int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class SdlSoundSystem final : public MusicMixer {
 public:
  ~SdlSoundSystem() override { close(); }

  // The device needs SDL itself, beside what every backend needs.
  std::optional<SoundLibrary> outdatedLibrary() override {
    sdl_ = sdlLibrary();
    if (!sdl_) return SoundLibrary{"SDL2", kSdlLibraryFile};
    return MusicMixer::outdatedLibrary();
  }

  bool init(int mixRate, int maxChannels) override {
    sdl_ = sdlLibrary();
    if (!sdl_) return false;
    if (!openHoldingBackLibraryLines(mixRate)) return noDevice();
    enableMixing(mixRate, maxChannels);
    sdl_->SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void close() override {
    if (!sdl_) return;
    if (device_ != 0) sdl_->SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
    disableMixing();
    if (subsystemUp_) sdl_->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemUp_ = false;
  }

  void framePresented() override {}

 protected:
  int64_t heardFrames(const SourceClock& clock) const override {
    return ::heardFrames(clock, callback_.load(), steadyNowNs(), rate(), latencyFrames_);
  }

 private:
  // The destructor of the held-back lines drops them when the open fails.
  bool openHoldingBackLibraryLines(int mixRate) {
    HeldBackStderr libraryLines;
    if (!openDevice(mixRate)) return false;
    libraryLines.release();
    return true;
  }

  bool openDevice(int mixRate) {
    if (sdl_->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystemUp_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = mixRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &SdlSoundSystem::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the card takes.
    device_ = sdl_->SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) return false;
    latencyFrames_ = obtained.samples > 0 ? obtained.samples : wanted.samples;
    return true;
  }

  bool noDevice() {
    printMessage(std::string("no sound device (") + sdl_->SDL_GetError() + "), music is not played");
    return true;
  }

  static void SDLCALL fill(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlSoundSystem*>(user);
    int64_t now = steadyNowNs();
    // A module still loading is not waited for here: it starts at a later callback.
    int64_t outputFrame =
        self->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)), false);
    self->lastCallback_ = nextCallbackClock(self->lastCallback_, outputFrame, now, self->rate(), self->latencyFrames_);
    self->callback_.store(self->lastCallback_);
  }

  const SdlLibrary* sdl_ = nullptr;  // set by outdatedLibrary or init
  SDL_AudioDeviceID device_ = 0;
  bool subsystemUp_ = false;
  int latencyFrames_ = 1024;
  CallbackClock lastCallback_;  // the audio thread's own copy
  SeqLocked<CallbackClock> callback_;
};
}  // namespace

std::unique_ptr<SoundSystem> makeSdlSoundSystem() { return std::make_unique<SdlSoundSystem>(); }
