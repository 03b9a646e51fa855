// libFuzzer target of the gif reader.
#include "fuzz/ImageFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzGif(std::span<const uint8_t>(data, size));
  return 0;
}
