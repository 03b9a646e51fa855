/*
 * Pulls stereo float frames at the output rate out of an MP3 file. open() checks the start of the
 * file, scans it, pins one format and adds a resampler only if the rates differ. render() then
 * copies from a buffer that convertNextFrame() refills one decoded frame at a time, until the
 * computed end frame or the end of decoding. seekToMs() moves the decoder, restarts the resampler
 * and recomputes position and end together, since render() relies on their difference.
 */
#include "platform/Mp3Decoder.h"

#include <mpg123.h>
#include <syn123.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/MpegAudioStart.h"

namespace {
std::string libmpg123Problem(int code) { return std::string("libmpg123: ") + mpg123_plain_strerror(code); }

// Float output when this libmpg123 has it, 16-bit otherwise; the file's own
// rate and channel count in either case.
bool chooseFormat(mpg123_handle* decoder, int& encoding) {
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (int candidate : {MPG123_ENC_FLOAT_32, MPG123_ENC_SIGNED_16}) {
    // Clears the formats accepted so far, so that only the current candidate encoding can be
    // chosen; one accepted rate is enough to take it.
    mpg123_format_none(decoder);
    bool allowed = false;
    for (size_t i = 0; i < rateCount; ++i)
      allowed |= mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, candidate) == MPG123_OK;
    if (!allowed) continue;
    encoding = candidate;
    return true;
  }
  return false;
}

// Opens, scans and pins the format; the reason when libmpg123 refuses.
std::string openDecoder(mpg123_handle* decoder, const std::string& fileName, long& rate, int& channels,
                        int& encoding, int64_t& length) {
  if (mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK || !chooseFormat(decoder, encoding))
    return "libmpg123: no float or 16-bit output";
  if (mpg123_open(decoder, fileName.c_str()) != MPG123_OK || mpg123_scan(decoder) != MPG123_OK)
    return libmpg123Problem(mpg123_errcode(decoder));
  int decodedEncoding = 0;
  int status = mpg123_getformat(decoder, &rate, &channels, &decodedEncoding);
  // MPG123_DONE is a status rather than an error, so a stream that ends before giving a format is
  // reported as a reader error.
  if (status != MPG123_OK) return libmpg123Problem(status == MPG123_DONE ? MPG123_ERR_READER : mpg123_errcode(decoder));
  if (rate <= 0 || (channels != 1 && channels != 2)) return "libmpg123: no mono or stereo audio";
  // Pin the format: a stream that changes rate mid-way keeps its first one.
  mpg123_format_none(decoder);
  if (mpg123_format(decoder, rate, channels, encoding) != MPG123_OK) return libmpg123Problem(mpg123_errcode(decoder));
  length = mpg123_length(decoder);
  if (length < 0) return libmpg123Problem(mpg123_errcode(decoder));
  return "";
}

syn123_handle* makeResampler(long sourceRate, int outputRate, std::string& problem) {
  int status = SYN123_OK;
  syn123_handle* resampler = syn123_new(outputRate, 2, MPG123_ENC_FLOAT_32, 0, &status);
  if (resampler && syn123_setup_resample(resampler, sourceRate, outputRate, 2, 0, 0) == SYN123_OK) return resampler;
  problem = std::string("libsyn123: ") + syn123_strerror(resampler ? SYN123_BAD_FMT : status);
  syn123_del(resampler);
  return nullptr;
}
}  // namespace

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const std::string& fileName, int outputRate, std::string& problem) {
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) {
    problem = std::strerror(errno);
    return nullptr;
  }
  // The start is checked through a separate handle, closed before libmpg123 opens the file by
  // name.
  problem = mpegAudioStartProblem(file);
  std::fclose(file);
  if (!problem.empty()) return nullptr;

  int status = MPG123_OK;
  mpg123_handle* decoder = mpg123_new(nullptr, &status);
  if (!decoder) {
    problem = libmpg123Problem(status);
    return nullptr;
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  int64_t length = 0;
  problem = openDecoder(decoder, fileName, rate, channels, encoding, length);
  syn123_handle* resampler = nullptr;
  // A null resampler means the rates are equal, and the other methods then pass samples through
  // unconverted.
  if (problem.empty() && rate != outputRate) resampler = makeResampler(rate, outputRate, problem);
  if (!problem.empty()) {
    mpg123_delete(decoder);  // closes the file too
    return nullptr;
  }
  // From here the object owns both handles and frees them in its destructor.
  return std::unique_ptr<Mp3Decoder>(
      new Mp3Decoder(decoder, resampler, rate, channels, encoding == MPG123_ENC_FLOAT_32, outputRate, length));
}

// endFrame_ is computed by a member function that reads resampler_, sourceRate_ and outputRate_,
// so these must stay declared before it in the class.
Mp3Decoder::Mp3Decoder(mpg123_handle* decoder, syn123_handle* resampler, long sourceRate, int channels,
                       bool floatSamples, int outputRate, int64_t sourceLength)
    : decoder_(decoder),
      resampler_(resampler),
      sourceRate_(sourceRate),
      channels_(channels),
      floatSamples_(floatSamples),
      outputRate_(outputRate),
      sourceLength_(sourceLength),
      endFrame_(outputFrames(sourceLength)) {}

Mp3Decoder::~Mp3Decoder() {
  syn123_del(resampler_);
  mpg123_delete(decoder_);
}

int64_t Mp3Decoder::outputFrames(int64_t sourceSamples) const {
  if (!resampler_) return sourceSamples;
  off_t frames = syn123_resample_total(sourceRate_, outputRate_, static_cast<off_t>(sourceSamples));
  // A negative total means failure; the plain proportion, rounded down, then stands in for it.
  return frames >= 0 ? frames : sourceSamples * outputRate_ / sourceRate_;
}

bool Mp3Decoder::restartResampler() {
  if (!resampler_) return true;
  // Anything but the rates changed clears the resampler's history: a seek
  // starts afresh, as from the start of the file.
  syn123_setup_resample(resampler_, 0, 0, 0, 0, 0);
  return syn123_setup_resample(resampler_, sourceRate_, outputRate_, 2, 0, 0) == SYN123_OK;
}

bool Mp3Decoder::convertNextFrame() {
  ready_.clear();
  readyFrame_ = 0;
  while (!decoderDone_) {
    off_t frameNumber = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int status = mpg123_decode_frame(decoder_, &frameNumber, &audio, &bytes);
    // Samples delivered along with the last status are still converted below; the loop ends at its
    // next test.
    if (status != MPG123_OK && status != MPG123_NEW_FORMAT) decoderDone_ = true;  // the end, or a broken file
    const size_t samples = bytes / (floatSamples_ ? sizeof(float) : sizeof(int16_t)) / static_cast<size_t>(channels_);
    // A call can succeed without audio, for instance when it only announces the format.
    if (samples == 0) continue;
    stereo_.resize(2 * samples);
    const size_t right = static_cast<size_t>(channels_) - 1;  // a mono sample goes to both sides
    for (size_t i = 0; i < samples; ++i) {
      for (size_t side = 0; side < 2; ++side) {
        // For i = 3, stereo reads samples 6 and 7, while mono reads sample 3 twice.
        size_t at = i * static_cast<size_t>(channels_) + side * right;
        float value;
        if (floatSamples_) {
          // The decoder hands out bytes, so memcpy reads the value without assuming alignment or
          // breaking aliasing rules.
          std::memcpy(&value, audio + at * sizeof(float), sizeof value);
        } else {
          int16_t sample;
          std::memcpy(&sample, audio + at * sizeof(int16_t), sizeof sample);
          // Maps -32768 to -1.0 and 32767 to just below 1.0.
          value = static_cast<float>(sample) / 32768.0f;
        }
        stereo_[2 * i + side] = value;
      }
    }
    if (!resampler_) {
      ready_.swap(stereo_);
    } else {
      // Room is made for the expected count first, then the buffer is cut to the count actually
      // produced. When that is zero, the loop decodes another frame.
      ready_.resize(2 * syn123_resample_count(sourceRate_, outputRate_, samples));
      ready_.resize(2 * syn123_resample(resampler_, ready_.data(), stereo_.data(), samples));
    }
    if (!ready_.empty()) return true;
  }
  return false;
}

int Mp3Decoder::render(float* stereo, int frames) {
  // Limits the request to what is left before the end: at position 1000 of 1100, a request for 512
  // frames gives 100, and past the end it gives 0.
  const size_t wanted = static_cast<size_t>(std::clamp<int64_t>(endFrame_ - position_, 0, frames));
  size_t got = 0;
  while (got < wanted) {
    // The buffer is used up. A refill resets readyFrame_ to 0, so the next turn copies from its
    // start.
    if (readyFrame_ == ready_.size() / 2) {
      if (!convertNextFrame()) break;
      continue;
    }
    size_t count = std::min(wanted - got, ready_.size() / 2 - readyFrame_);
    std::copy_n(ready_.data() + 2 * readyFrame_, 2 * count, stereo + 2 * got);
    readyFrame_ += count;
    got += count;
  }
  position_ += static_cast<int64_t>(got);
  return static_cast<int>(got);
}

std::optional<int64_t> Mp3Decoder::seekToMs(int64_t ms) {
  // Times before the start or past the end land on the nearest end of the file. At 44100 Hz, 1500
  // ms is sample 66150.
  int64_t sample = std::clamp<int64_t>(ms * sourceRate_ / 1000, 0, sourceLength_);
  if (mpg123_seek(decoder_, static_cast<off_t>(sample), SEEK_SET) < 0 || !restartResampler()) return std::nullopt;
  // Frames converted before the seek belong to the old place. Clearing decoderDone_ as well lets a
  // file that had played out be decoded again.
  ready_.clear();
  readyFrame_ = 0;
  decoderDone_ = false;
  // Sample 66150 at 44100 Hz becomes output frame 72000 at 48000 Hz.
  position_ = sample * outputRate_ / sourceRate_;
  // The resampler starts afresh here, so the end is counted from the samples that remain, not from
  // the whole file.
  endFrame_ = position_ + outputFrames(sourceLength_ - sample);
  return position_;
}
