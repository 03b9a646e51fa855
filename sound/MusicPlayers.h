#pragma once
// The script's music effects. ModulePlayer and Mp3Player start one piece of
// music on their first execution (the clock restarts at `time_offset`, the
// music that played stops; see startModule / startStream) and do nothing
// afterwards; a new instance is needed to start music again. Destroying a
// player leaves its music playing. VolumeFader sets the volume of what plays
// on every execution, and reads nothing while no music is loaded.
#include <span>
#include <string>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/ValueParameters.h"

// What ModulePlayer and Mp3Player share: the three initializer parameters,
// the started flag and the start itself.
class MusicPlayer : public Modifier {
 public:
  using StartMusic = void (*)(const std::string& fileName, int order, float timeOffset, const char* who);

  // The factory clears the flag once the creation block is read.
  void setUpAfterBlock() { started_ = false; }
  void execute(float value) override;

  bool started() const { return started_; }

 protected:
  struct Texts {
    const char* who;              // the type keyword, for file name errors
    const char* defaultFileName;  // "music.mod"
    const char* fileNameHelp;
    const char* orderHelp;
  };
  MusicPlayer(const Texts& texts, StartMusic start);

 private:
  StringParameter& filename_;
  MoverParameter<int>& order_;
  MoverParameter<float>& timeOffset_;
  const char* who_;
  StartMusic start_;
  bool started_ = false;
};

// A MOD, S3M, XM or IT module, from song position `order`.
class ModulePlayer final : public MusicPlayer {
 public:
  static constexpr std::string_view kDescription = "play a module";
  ModulePlayer();
};

// An MP3 stream, from `order` seconds into the file.
class Mp3Player final : public MusicPlayer {
 public:
  static constexpr std::string_view kDescription = "play a mp3";
  Mp3Player();
};

class VolumeFader final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "fade in fade out du volume du mod courant";
  VolumeFader();
  void execute(float value) override;

 private:
  MoverParameter<float>& volume_;
};

// The sound family's rows: VolumeFader, ModulePlayer, Mp3Player.
std::span<const ResourceTypeEntry> soundResourceTypes();
