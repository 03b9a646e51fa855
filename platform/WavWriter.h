#pragma once
// Writes 16-bit stereo PCM to a WAV file as it comes: the header is written
// with the sizes at 0 and completed by close(). Float samples are clipped to
// -1..1. A file stops growing before the 4 GiB that its sizes can count.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False when the file cannot be created.
  bool open(const std::string& path, int rate);
  // Appends `frames` interleaved stereo frames; false when writing failed.
  bool append(const float* stereo, int frames);
  // Completes the header and closes; false when that failed. Harmless twice.
  bool close();
  bool isOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  int rate_ = 0;
  uint32_t dataBytes_ = 0;
  std::vector<int16_t> samples_;  // one conversion chunk, reused
};
