#pragma once
// The MPEG audio start check on untrusted bytes, read through a stream in
// memory as it reads a file. The libFuzzer target calls it, and the platform
// tests replay the corpus through it.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "platform/MpegAudioStart.h"

// The check's answer ("" when the bytes start with MPEG audio frames).
inline std::string fuzzMp3Start(std::span<const uint8_t> bytes) {
  static uint8_t nothing;  // glibc takes a stream of no bytes, but not without a buffer
  uint8_t* data = bytes.empty() ? &nothing : const_cast<uint8_t*>(bytes.data());  // read only
  std::FILE* file = fmemopen(data, bytes.size(), "rb");
  if (!file) return "fmemopen failed";
  std::string problem = mpegAudioStartProblem(file);
  std::fclose(file);
  return problem;
}
