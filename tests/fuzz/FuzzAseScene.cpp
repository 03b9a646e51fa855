// libFuzzer target of the ASE scene reader and the script writer behind it.
#include "fuzz/AseSceneFuzzEntry.h"
#include "fuzz/FuzzScratchFolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterFuzzScratchFolder(DEMOPLAYER_SOURCE_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzAseScene(std::span<const uint8_t>(data, size));
  return 0;
}
