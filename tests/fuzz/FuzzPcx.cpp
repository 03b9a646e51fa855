// libFuzzer target of the pcx reader.
#include "fuzz/ImageFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzPcx(std::span<const uint8_t>(data, size));
  return 0;
}
