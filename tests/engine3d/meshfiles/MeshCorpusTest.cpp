// Replays the mesh fuzzers' corpus (tests/fuzz/corpus/{3d,asc,ase,msh}) under
// the normal build, and so under ASan/UBSan in the sanitizer build: the seeds
// load, and their truncations and bit flips end in a mesh or an error, never
// in a bad access, a hang or a crash.
#include <gtest/gtest.h>

#include "fuzz/MeshFuzzEntries.h"
#include "support/CorpusReplay.h"
#include "support/TestSupport.h"

namespace {
std::vector<uint8_t> bytesOf(const std::string& path) {
  const std::string text = readFile(path);
  return {text.begin(), text.end()};
}

struct Format {
  const char* extension;
  int seedLoads;  // "3d" files name no Materials: only the reading with a given one loads
};
constexpr Format kFormats[] = {{"3d", 1}, {"asc", 2}, {"ase", 2}, {"msh", 2}};
}  // namespace

TEST(MeshCorpus, SeedsLoad) {
  ScopedDemoDir dir;
  for (const Format& format : kFormats)
    for (const std::string& file : corpusFiles(format.extension))
      EXPECT_EQ(fuzzMeshFile(format.extension, bytesOf(file)), format.seedLoads) << file;
}

TEST(MeshCorpus, TruncationsAndBitFlipsEndInAResult) {
  ScopedDemoDir dir;
  for (const Format& format : kFormats) {
    for (const std::string& file : corpusFiles(format.extension)) {
      SCOPED_TRACE(file);
      const std::vector<uint8_t> bytes = bytesOf(file);
      // About 150 truncations of each seed, cut points spread over it.
      replayDamaged(bytes, std::max<size_t>(1, bytes.size() / 150), 150,
                    [&](std::span<const uint8_t> damaged) { fuzzMeshFile(format.extension, damaged); });
    }
  }
}
