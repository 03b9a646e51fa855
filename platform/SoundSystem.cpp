/*
 * Chooses the sound backend from the run's options, either rendered or SDL, and holds the null
 * one, which callers ask for by its own function.
 */
#include "platform/SoundSystem.h"

#include "platform/MusicMixer.h"

std::unique_ptr<SoundSystem> makeSdlSoundSystem();
std::unique_ptr<SoundSystem> makeRenderedSoundSystem(double framesPerSecond, const std::string& captureDir);

namespace {
// Never enables mixing, so every load fails; asks no library anything.
class NullSoundSystem final : public MusicMixer {
 public:
  std::optional<SoundLibrary> outdatedLibrary() override { return std::nullopt; }
  // Succeeds without an output, as the SDL backend does when no device opens; hasOutput tells the
  // difference.
  bool init(int, int) override { return true; }
  void close() override {}
  void framePresented() override {}

 protected:
  int64_t heardFrames(const SourceClock&) const override { return 0; }
};
}  // namespace

std::unique_ptr<SoundSystem> makeNullSoundSystem() { return std::make_unique<NullSoundSystem>(); }

std::unique_ptr<SoundSystem> makeSilentSoundSystem(double framesPerSecond) {
  return makeRenderedSoundSystem(framesPerSecond, "");
}

std::unique_ptr<SoundSystem> makeSoundSystem(const PlatformOptions& options) {
  // Tested before headless, so a run with both set mixes by frame count (1/60 s each at 60), not
  // by the clock.
  if (options.deterministic()) return makeRenderedSoundSystem(options.framesPerSecond, options.captureDir);
  if (options.headless) return makeRenderedSoundSystem(0.0, options.captureDir);
  return makeSdlSoundSystem();
}
