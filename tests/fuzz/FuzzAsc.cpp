// libFuzzer target of the "asc" mesh reader, with and without a given Material.
#include "fuzz/FuzzScratchFolder.h"
#include "fuzz/MeshFuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterFuzzScratchFolder(DEMOPLAYER_SOURCE_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzMeshFile("asc", std::span<const uint8_t>(data, size));
  return 0;
}
