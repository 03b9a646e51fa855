/*
 * Streams float stereo samples into a 16-bit WAV file chunk by chunk. open() writes a header with
 * a data size of 0, append() converts through samples_ and counts the written bytes in dataBytes_,
 * and close() seeks back to rewrite the header from that count. Until close() runs, the header
 * does not tell how much data follows.
 */
#include "platform/WavWriter.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kChunkFrames = 4096;
constexpr uint32_t kHeaderBytes = 44;
// Keeps the RIFF size, 36 + dataBytes, within 32 bits: at this limit it is 0xFFFFFFFF - 8.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;

void putLittleEndian(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void fillHeader(uint8_t (&header)[kHeaderBytes], int rate, uint32_t dataBytes) {
  const uint32_t channels = 2, bits = 16, blockAlign = channels * bits / 8;
  std::copy_n("RIFF", 4, header);
  putLittleEndian(header + 4, 36 + dataBytes, 4);
  std::copy_n("WAVEfmt ", 8, header + 8);
  putLittleEndian(header + 16, 16, 4);  // size of the fmt chunk
  putLittleEndian(header + 20, 1, 2);   // PCM
  putLittleEndian(header + 22, channels, 2);
  putLittleEndian(header + 24, static_cast<uint32_t>(rate), 4);
  putLittleEndian(header + 28, static_cast<uint32_t>(rate) * blockAlign, 4);
  putLittleEndian(header + 32, blockAlign, 2);
  putLittleEndian(header + 34, bits, 2);
  std::copy_n("data", 4, header + 36);
  putLittleEndian(header + 40, dataBytes, 4);
}
}  // namespace

bool WavWriter::open(const std::string& path, int rate) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  rate_ = rate;
  dataBytes_ = 0;
  samples_.resize(2 * kChunkFrames);
  uint8_t header[kHeaderBytes];
  fillHeader(header, rate_, 0);
  return std::fwrite(header, 1, kHeaderBytes, file_) == kHeaderBytes;
}

bool WavWriter::append(const float* stereo, int frames) {
  if (!file_) return false;
  while (frames > 0) {
    int chunk = std::min(frames, kChunkFrames);
    uint32_t bytes = static_cast<uint32_t>(chunk) * 4;
    // dataBytes_ never exceeds the limit, so this subtraction cannot wrap, whereas dataBytes_ +
    // bytes could.
    if (bytes > kMaxDataBytes - dataBytes_) return true;  // full: the rest is dropped
    for (int i = 0; i < 2 * chunk; ++i) {
      float s = stereo[i];
      // Clipping before scaling keeps the result within int16_t: 1.0 gives 32767 and -1.0 gives
      // -32767.
      s = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s == s ? s : 0.0f;  // NaN gives silence
      samples_[i] = static_cast<int16_t>(std::lrint(s * 32767.0f));
    }
    // The samples go out in the machine's order, which on x86-64 is WAV's little-endian.
    if (std::fwrite(samples_.data(), 1, bytes, file_) != bytes) return false;
    dataBytes_ += bytes;
    stereo += 2 * chunk;
    frames -= chunk;
  }
  return true;
}

bool WavWriter::close() {
  if (!file_) return true;
  uint8_t header[kHeaderBytes];
  fillHeader(header, rate_, dataBytes_);
  bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, kHeaderBytes, file_) == kHeaderBytes;
  // fclose stands first in the expression so that the file is closed even when rewriting the
  // header failed.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}
