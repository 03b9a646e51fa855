/*
 * Turns the script's music effects into calls on the sound functions of the demo clock. Both
 * players share one execute, and differ only in their texts and the start function they pass to
 * the base. The fader works apart from them, through whatever music is loaded.
 */
#include "sound/MusicPlayers.h"

#include "core/EffectAllocator.h"
#include "sound/DemoClock.h"

MusicPlayer::MusicPlayer(const Texts& texts, StartMusic start)
    : filename_(declare("filename", std::make_unique<StringParameter>(texts.defaultFileName))),
      order_(declare("order", std::make_unique<MoverParameter<int>>(0))),
      timeOffset_(declare("time_offset", std::make_unique<MoverParameter<float>>(0.0f))),
      who_(texts.who),
      start_(start) {
  filename_.initializer = true;
  filename_.setDescription(texts.fileNameHelp);
  order_.initializer = true;
  // The unit depends on start_: 90 is song position 90 for a module, but a minute and a half into
  // an MP3.
  order_.min = 0;
  order_.max = 9999;
  order_.setDescription(texts.orderHelp);
  timeOffset_.initializer = true;
  timeOffset_.min = 0.0f;
  timeOffset_.max = 9999.0f;
  timeOffset_.setDescription("time offset to skip the loading part");
}

void MusicPlayer::execute(float value) {
  if (started_) return;
  // A parameter that cannot be read throws here and leaves the player unstarted.
  float timeOffset = timeOffset_.get(value);
  int order = order_.get(value);
  // Set before the call, so if start_ throws, later executions return at once instead of trying
  // again.
  started_ = true;
  start_(filename_.value, order, timeOffset, who_);
}

ModulePlayer::ModulePlayer()
    : MusicPlayer({"ModulePlayer", "music.mod", "module to play", "time offset to begin playing"}, &startModule) {}

Mp3Player::Mp3Player()
    : MusicPlayer({"Mp3Player", "music.mp3", "mp3 to play", "time offset in seconds to begin playing"},
                  &startStream) {}

VolumeFader::VolumeFader() : volume_(declare("volume", std::make_unique<MoverParameter<float>>(1.0f))) {
  volume_.min = 0.0f;
  volume_.max = 1.0f;
  volume_.setDescription("volume function");
}

void VolumeFader::execute(float value) {
  if (!musicLoaded()) return;  // the parameter is not read either
  setMusicVolume(volume_.get(value));
}

namespace {
constexpr ResourceTypeEntry kSoundTypes[] = {
    effectType<VolumeFader>("VolumeFader"),
    effectType<ModulePlayer>("ModulePlayer"),
    effectType<Mp3Player>("Mp3Player"),
};
}  // namespace

// The span stays valid after the return because the table has static storage.
std::span<const ResourceTypeEntry> soundResourceTypes() { return kSoundTypes; }
