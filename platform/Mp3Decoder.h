#pragma once
// MP3 streams read from disk through libmpg123 and converted to stereo float
// at the output rate by libsyn123's resampler (libmpg123's companion), which
// keeps the rate exact: N samples at R Hz give N * output rate / R frames. The
// file is scanned once when it is opened, so its length is exact and seeking
// lands on the sample.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MusicDecoder.h"

struct mpg123_handle_struct;
struct syn123_struct;

class Mp3Decoder final : public MusicDecoder {
 public:
  // nullptr, with the reason in `problem`, when the file cannot be read, holds
  // no MPEG audio where its audio starts (see MpegAudioStart.h) or libmpg123
  // refuses it.
  static std::unique_ptr<Mp3Decoder> open(const std::string& fileName, int outputRate, std::string& problem);
  ~Mp3Decoder() override;
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  int render(float* stereo, int frames) override;
  std::optional<int64_t> seekToMs(int64_t ms) override;

 private:
  Mp3Decoder(mpg123_handle_struct* decoder, syn123_struct* resampler, long sourceRate, int channels, bool floatSamples,
             int outputRate, int64_t sourceLength);
  // Decodes and converts the next frame into ready_; false at the end.
  bool convertNextFrame();
  // Output frames that `sourceSamples` samples of the file give.
  int64_t outputFrames(int64_t sourceSamples) const;
  bool restartResampler();

  mpg123_handle_struct* decoder_;
  syn123_struct* resampler_;  // nullptr when the file is at the output rate
  long sourceRate_;
  int channels_;
  bool floatSamples_;  // else 16-bit
  int outputRate_;
  int64_t sourceLength_;   // samples of the file at its own rate
  int64_t position_ = 0;   // output frames handed out since the start of the file
  int64_t endFrame_;       // the file's exact length in output frames
  std::vector<float> stereo_;  // one decoded frame, stereo at the file's rate
  std::vector<float> ready_;   // converted frames not yet handed out
  size_t readyFrame_ = 0;      // the first of them
  bool decoderDone_ = false;   // libmpg123 has given its last frame
};
