#pragma once
// MP3 streams read from disk through libmpg123 and converted to stereo float
// at the output rate through an SDL_AudioStream. The file is scanned once when
// it is opened, so its length is exact and seeking lands on the sample.
#include <memory>
#include <vector>
#include <string>

#include "platform/MusicDecoder.h"

struct mpg123_handle_struct;
struct _SDL_AudioStream;
struct SdlLibrary;

class Mp3Decoder final : public MusicDecoder {
 public:
  // nullptr when the file cannot be opened or holds no MPEG audio, or SDL
  // (the converter) cannot be opened.
  static std::unique_ptr<Mp3Decoder> open(const std::string& fileName, int outputRate);
  ~Mp3Decoder() override;
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  int render(float* stereo, int frames) override;
  std::optional<int64_t> seekToMs(int64_t ms) override;

 private:
  Mp3Decoder(const SdlLibrary& sdl, mpg123_handle_struct* decoder, _SDL_AudioStream* converter, long sourceRate,
             int outputRate, int64_t endFrame, int sourceFrameBytes);
  const SdlLibrary& sdl_;
  mpg123_handle_struct* decoder_;
  _SDL_AudioStream* converter_;
  long sourceRate_;
  int outputRate_;
  int64_t position_ = 0;  // output frames handed out since the start of the file
  int64_t endFrame_;      // the file's exact length in output frames
  std::vector<unsigned char> silence_;  // pushes the converter's last frames out
  bool decoderDone_ = false;  // libmpg123 has given its last frame
  bool flushed_ = false;      // and the converter has been told so
};
