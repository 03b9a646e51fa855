#pragma once
// One piece of music decoded to interleaved stereo float frames at the output
// rate. Implemented over libopenmpt (ModuleDecoder) and libmpg123
// (Mp3Decoder); used only by MusicMixer, which serialises every call.
#include <cstdint>
#include <optional>

class MusicDecoder {
 public:
  virtual ~MusicDecoder() = default;
  // Writes up to `frames` frames (2 * frames floats); fewer only at the end of
  // the music, after which it writes none.
  virtual int render(float* stereo, int frames) = 0;
  // Moves to the start of song position `order`; returns the new position in
  // output frames, or nothing when the decoder has no such position.
  virtual std::optional<int64_t> seekToOrder(int) { return std::nullopt; }
  // Moves to `ms` into the music (clamped to its length); returns the new
  // position in output frames, or nothing when the decoder cannot seek so.
  virtual std::optional<int64_t> seekToMs(int64_t) { return std::nullopt; }
};
