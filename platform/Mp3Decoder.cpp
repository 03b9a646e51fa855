#include "platform/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>

#include "platform/SdlLibrary.h"

namespace {
constexpr int kSilenceFrames = 4096;

struct DecoderFormat {
  long rate;
  int channels;
  int encoding;
  SDL_AudioFormat sdlFormat;
};

// Float output when this libmpg123 has it (no conversion on our side),
// 16-bit otherwise; the file's own rate and channel count in either case.
bool chooseFormat(mpg123_handle* decoder, DecoderFormat& format) {
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (int encoding : {MPG123_ENC_FLOAT_32, MPG123_ENC_SIGNED_16}) {
    mpg123_format_none(decoder);
    bool allowed = false;
    for (size_t i = 0; i < rateCount; ++i)
      allowed |= mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, encoding) == MPG123_OK;
    if (!allowed) continue;
    format.encoding = encoding;
    format.sdlFormat = encoding == MPG123_ENC_FLOAT_32 ? AUDIO_F32SYS : AUDIO_S16SYS;
    return true;
  }
  return false;
}
}  // namespace

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const std::string& fileName, int outputRate) {
  const SdlLibrary* sdl = sdlLibrary();  // SDL's converter resamples the stream
  if (!sdl) return nullptr;
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  if (!decoder) return nullptr;
  DecoderFormat format{};
  int encoding = 0;
  bool ready = mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) == MPG123_OK &&
               chooseFormat(decoder, format) && mpg123_open(decoder, fileName.c_str()) == MPG123_OK &&
               mpg123_scan(decoder) == MPG123_OK &&
               mpg123_getformat(decoder, &format.rate, &format.channels, &encoding) == MPG123_OK &&
               format.rate > 0 && (format.channels == 1 || format.channels == 2);
  if (ready) {
    // Pin the format: a stream that changes rate mid-way keeps its first one.
    mpg123_format_none(decoder);
    ready = mpg123_format(decoder, format.rate, format.channels, format.encoding) == MPG123_OK;
  }
  int64_t length = ready ? mpg123_length(decoder) : -1;
  SDL_AudioStream* converter = nullptr;
  if (ready && length >= 0)
    converter = sdl->SDL_NewAudioStream(format.sdlFormat, static_cast<Uint8>(format.channels), static_cast<int>(format.rate),
                                   AUDIO_F32SYS, 2, outputRate);
  if (!converter) {
    mpg123_delete(decoder);  // closes the file too
    return nullptr;
  }
  int sampleBytes = format.encoding == MPG123_ENC_FLOAT_32 ? 4 : 2;
  return std::unique_ptr<Mp3Decoder>(new Mp3Decoder(*sdl, decoder, converter, format.rate, outputRate,
                                                    length * outputRate / format.rate, sampleBytes * format.channels));
}

// The converter's flush keeps back the tail of its resampling filter, so the
// end of the file is followed by silence; the output stops at the exact length.
Mp3Decoder::Mp3Decoder(const SdlLibrary& sdl, mpg123_handle* decoder, SDL_AudioStream* converter, long sourceRate,
                       int outputRate, int64_t endFrame, int sourceFrameBytes)
    : sdl_(sdl),
      decoder_(decoder),
      converter_(converter),
      sourceRate_(sourceRate),
      outputRate_(outputRate),
      endFrame_(endFrame),
      silence_(static_cast<size_t>(kSilenceFrames) * sourceFrameBytes, 0) {}

Mp3Decoder::~Mp3Decoder() {
  sdl_.SDL_FreeAudioStream(converter_);
  mpg123_delete(decoder_);
}

int Mp3Decoder::render(float* stereo, int frames) {
  constexpr int kFrameBytes = 2 * sizeof(float);
  auto* out = reinterpret_cast<Uint8*>(stereo);
  const int wanted = static_cast<int>(std::clamp<int64_t>(endFrame_ - position_, 0, frames)) * kFrameBytes;
  int got = 0;
  while (got < wanted) {
    int n = sdl_.SDL_AudioStreamGet(converter_, out + got, wanted - got);
    if (n < 0) break;
    got += n;
    if (got == wanted) break;
    if (decoderDone_) {
      if (flushed_) break;
      sdl_.SDL_AudioStreamPut(converter_, silence_.data(), static_cast<int>(silence_.size()));
      sdl_.SDL_AudioStreamFlush(converter_);
      flushed_ = true;
      continue;
    }
    off_t frameNumber = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int status = mpg123_decode_frame(decoder_, &frameNumber, &audio, &bytes);
    if (bytes > 0 && sdl_.SDL_AudioStreamPut(converter_, audio, static_cast<int>(bytes)) != 0) decoderDone_ = true;
    if (status != MPG123_OK && status != MPG123_NEW_FORMAT) decoderDone_ = true;  // the end, or a broken file
  }
  position_ += got / kFrameBytes;
  return got / kFrameBytes;
}

std::optional<int64_t> Mp3Decoder::seekToMs(int64_t ms) {
  int64_t length = mpg123_length(decoder_);
  if (length < 0) return std::nullopt;
  int64_t sample = std::clamp<int64_t>(ms * sourceRate_ / 1000, 0, length);
  if (mpg123_seek(decoder_, static_cast<off_t>(sample), SEEK_SET) < 0) return std::nullopt;
  sdl_.SDL_AudioStreamClear(converter_);
  decoderDone_ = false;
  flushed_ = false;
  position_ = sample * outputRate_ / sourceRate_;
  return position_;
}
