// libFuzzer target of the configuration reader and the tokenizer.
#include "fuzz/FuzzScratchFolder.h"
#include "fuzz/TextFuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterFuzzScratchFolder(DEMOPLAYER_SOURCE_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzConfig(std::span<const uint8_t>(data, size));
  return 0;
}
