// libFuzzer target of the jpeg reader.
#include "fuzz/ImageFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzJpeg(std::span<const uint8_t>(data, size));
  return 0;
}
