// libFuzzer target of the rle reader.
#include "fuzz/ImageFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzRle(std::span<const uint8_t>(data, size));
  return 0;
}
