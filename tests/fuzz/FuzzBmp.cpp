// libFuzzer target of the bmp reader.
#include "fuzz/ImageFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzBmp(std::span<const uint8_t>(data, size));
  return 0;
}
