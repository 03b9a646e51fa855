#pragma once
// All the demo clock knows about the sound library: modules and MP3 streams
// loaded from disk by file name, played, positioned and faded, their play
// positions in milliseconds and a channel's level. Handles are ints, 0 for
// none; every call takes the 0 handle (a failed load) without effect, and
// positions and levels then read 0. Every call comes from the main thread.
//
// Backends (chosen by makeSoundSystem):
// - SDL2 audio output: music is mixed in the audio callback; positions are
//   those being heard, advanced smoothly between callbacks.
// - rendered: with DEMOPLAYER_FPS, exactly 1/R second of music is mixed per
//   presented frame and positions are what was mixed; headless without FPS the
//   music is mixed in step with the steady clock and not played. With
//   DEMOPLAYER_CAPTURE=DIR the mixed music goes to DIR/audio.wav.
// - null: every load fails and every call is harmless (no sound device).
// Modules are played through libopenmpt, MP3 streams through libmpg123.
#include <memory>
#include <optional>
#include <string>

#include "platform/PlatformOptions.h"

// A library behind the sound system, as named in the player's messages.
struct SoundLibrary {
  const char* name;  // "libopenmpt"
  const char* file;  // "libopenmpt.so.0"
};

class SoundSystem {
 public:
  virtual ~SoundSystem() = default;

  // The first library whose run-time version is older than the player needs.
  virtual std::optional<SoundLibrary> outdatedLibrary() = 0;
  // Opens the output at `mixRate` frames per second with `maxChannels`
  // channels for streams and modules; false when it cannot.
  virtual bool init(int mixRate, int maxChannels) = 0;
  // Stops the output and releases all music; harmless before init and twice.
  virtual void close() = 0;
  // False when there is nothing to play the music on (no sound device, or
  // before init): every load then fails.
  virtual bool hasOutput() const = 0;

  // Why the last loadModule or openStream that gave 0 failed: the file
  // system's or the library's reason ("No such file or directory",
  // "libopenmpt: error loading file"); empty when nothing loads at all
  // (hasOutput is false).
  virtual std::string lastLoadProblem() const { return {}; }
  // For a module whose handle came at once but whose body then failed to
  // load (it reads as ended at 0): why, once moduleFinished has said so;
  // empty otherwise.
  virtual std::string moduleLoadProblem(int /*module*/) { return {}; }

  // Modules (MOD, S3M, XM, IT): loaded stopped at the song's start; 0 when
  // the file cannot be read or is no module. A module plays once and ends.
  virtual int loadModule(const std::string& fileName) = 0;
  virtual void playModule(int module) = 0;
  // Jumps to the start of song position `order`; an order past the song's end
  // is ignored. The module time then reads the song's time at that order.
  virtual void setModuleOrder(int module, int order) = 0;
  virtual void stopModule(int module) = 0;
  virtual void freeModule(int module) = 0;
  // Song time of what is heard, to the nearest ms.
  virtual int moduleTimeMs(int module) = 0;
  // True once the end of the song has been heard; its time then stays put.
  virtual bool moduleFinished(int module) = 0;
  // 0 (silent) to 255 (full, the default).
  virtual void setModuleMasterVolume(int module, int volume) = 0;

  // MP3 streams: opened stopped at the start; 0 when the file cannot be
  // decoded or holds no MPEG audio where its audio starts. Seeking is exact
  // to the sample.
  virtual int openStream(const std::string& fileName) = 0;
  // Returns the channel the stream plays on, -1 for the 0 handle.
  virtual int playStream(int stream) = 0;
  virtual void setStreamTimeMs(int stream, int ms) = 0;
  virtual int streamTimeMs(int stream) = 0;
  virtual bool streamFinished(int stream) = 0;
  virtual void stopStream(int stream) = 0;
  virtual void closeStream(int stream) = 0;

  // A playing module takes the lowest free channel, so channel 0 while it
  // plays alone; a stream takes the lowest channel free when it starts.
  // The level is the peak of what the channel last mixed, after its volume,
  // 0 to 1; 0 for a channel nothing plays on.
  virtual float channelLevel(int channel) = 0;
  // 0 to 255; the volume of what plays on the channel (for a module the same
  // as its master volume).
  virtual void setChannelVolume(int channel, int volume) = 0;

  // Called by the frame loop once per presented frame: the rendered backend
  // mixes the music of that frame; the others do nothing.
  virtual void framePresented() = 0;
};

// The backend for these options (see above). Makes no library call itself.
std::unique_ptr<SoundSystem> makeSoundSystem(const PlatformOptions& options);
std::unique_ptr<SoundSystem> makeNullSoundSystem();
// The rendered backend at `framesPerSecond` with nowhere to send its sound:
// it mixes music that cannot be heard only so that its positions, its end
// included, are the ones the heard music would have.
std::unique_ptr<SoundSystem> makeSilentSoundSystem(double framesPerSecond);

// Where music would start at `mixRate`, worked out by its decoder without
// playing it, for music that cannot be heard in a real-time run: the time in
// ms that the sound system would read once it plays from there. For a
// module, the start of song position `order` (0 for an order past the song's
// end); for an MP3 stream, `ms` into the file (its end when past it). Nothing
// when the file does not load.
std::optional<int> unheardModuleStartMs(const std::string& fileName, int order, int mixRate);
std::optional<int> unheardStreamStartMs(const std::string& fileName, int ms, int mixRate);
