// libFuzzer target of the whole script run (main.txt, a 0 byte, script.txt).
#include "fuzz/FuzzScratchFolder.h"
#include "fuzz/TextFuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterFuzzScratchFolder(DEMOPLAYER_SOURCE_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzScript(std::span<const uint8_t>(data, size));
  return 0;
}
