// The backend of runs without a sound card: the music is mixed by the frame
// loop, not by a device. With a frame rate R (deterministic runs) each
// presented frame mixes exactly its 1/R second, so the music and the virtual
// clock advance together; without one (headless) each frame mixes up to the
// steady clock's time since init, so music plays at its real pace, unheard.
// Positions are what has been mixed. With a capture folder every mixed frame
// also goes to DIR/audio.wav, silence before and between the music included,
// so the file lines up with the captured pictures. Without one the mixed
// music goes nowhere (also the silent system of unheard music).
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Display.h"
#include "platform/MusicMixer.h"
#include "platform/TerminalText.h"
#include "platform/Timer.h"
#include "platform/WavWriter.h"

namespace {
class RenderedSoundSystem final : public MusicMixer {
 public:
  RenderedSoundSystem(double framesPerSecond, std::string captureDir)
      : framesPerSecond_(framesPerSecond), captureDir_(std::move(captureDir)) {}
  ~RenderedSoundSystem() override {
    disableMixing();
    wav_.close();
  }

  bool init(int mixRate, int maxChannels) override {
    if (!captureDir_.empty() && !wav_.open(wavPath(), mixRate))
      throw PlatformError("could not write captured sound " + wavPath());
    buffer_.assign(2 * static_cast<size_t>(kBlockFrames), 0.0f);
    startSeconds_ = steady_.now();
    enableMixing(mixRate, maxChannels);
    return true;
  }

  // Runs on the way out, after the run's end was reported: a capture that
  // cannot be completed is only told on standard error.
  void close() override {
    disableMixing();
    if (!wav_.close()) printMessage("could not complete captured sound " + wavPath());
  }

  void framePresented() override {
    if (!mixingEnabled()) return;
    ++frames_;
    int64_t target = framesPerSecond_ > 0.0
                         ? std::llround(static_cast<double>(frames_) * rate() / framesPerSecond_)
                         : std::llround((steady_.now() - startSeconds_) * rate());
    int64_t due = target - mixed_;
    if (due > kMaxCatchUpSeconds * rate()) {
      // A stalled headless run: let the music fall behind rather than
      // spending the next frame mixing minutes of it.
      startSeconds_ += static_cast<double>(due - kMaxCatchUpSeconds * rate()) / rate();
      due = kMaxCatchUpSeconds * rate();
    }
    while (due > 0) {
      int block = static_cast<int>(std::min<int64_t>(due, kBlockFrames));
      mix(buffer_.data(), block);
      if (wav_.isOpen() && !wav_.append(buffer_.data(), block))
        throw PlatformError("could not write captured sound " + wavPath());
      mixed_ += block;
      due -= block;
    }
  }

 protected:
  int64_t heardFrames(const SourceClock& clock) const override { return clock.blockEndFrames; }

 private:
  static constexpr int64_t kMaxCatchUpSeconds = 1;
  std::string wavPath() const { return captureDir_ + "/audio.wav"; }

  double framesPerSecond_;
  std::string captureDir_;
  SteadyTimeSource steady_;
  double startSeconds_ = 0.0;
  int64_t frames_ = 0;
  int64_t mixed_ = 0;
  std::vector<float> buffer_;
  WavWriter wav_;
};
}  // namespace

std::unique_ptr<SoundSystem> makeRenderedSoundSystem(double framesPerSecond, const std::string& captureDir) {
  return std::make_unique<RenderedSoundSystem>(framesPerSecond, captureDir);
}
