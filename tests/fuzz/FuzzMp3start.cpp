// libFuzzer target of the check of where an MP3 file's audio starts.
#include "fuzz/Mp3StartFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  volatile size_t sink = fuzzMp3Start(std::span<const uint8_t>(data, size)).size();
  (void)sink;
  return 0;
}
