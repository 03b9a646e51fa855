// Replays the text fuzzers' corpus (config.txt, whole scripts, archives)
// through their entries under the normal build, and so under ASan/UBSan in the
// sanitizer build: the seeds end as they should, and their truncations and
// bit flips end in a result (an error, or the run's end), never in a bad
// access, a hang or a crash.
#include <gtest/gtest.h>

#include <map>

#include "app/Player.h"
#include "fuzz/FuzzScratchFolder.h"
#include "fuzz/TextFuzzEntries.h"
#include "support/CorpusReplay.h"
#include "support/TestSupport.h"

namespace {
std::vector<uint8_t> bytesOf(const std::string& path) {
  const std::string text = readFile(path);
  return {text.begin(), text.end()};
}

class TextCorpus : public ::testing::Test {
 protected:
  // The replays make their own pools and screen: nothing a run left may stand in.
  void SetUp() override {
    resetPlayerForTests();
    copySampleMedia(DEMOPLAYER_SOURCE_DIR);
  }
  void TearDown() override {
    resetPlayerForTests();
    LayerManager::setMemoryBudgetForTests(0);
  }
  ScopedDemoDir dir_;
};
}  // namespace

TEST_F(TextCorpus, SeedsEndAsTheyShould) {
  for (const std::string& file : corpusFiles("config")) {
    const bool complete = file.find("numbers") == std::string::npos;  // that one holds no full configuration
    EXPECT_EQ(fuzzConfig(bytesOf(file)), complete ? 0 : 1) << file;
  }
  for (const std::string& file : corpusFiles("script")) EXPECT_EQ(fuzzScript(bytesOf(file)), 0) << file;
  // The entries each archive seed gives without an error: all of the whole
  // ones; none of the one whose fields are damaged (marked encrypted, a wrong
  // CRC-32, an unknown method); only the deflated one beside BZip2 and LZMA;
  // only the short name beside one of 300 bytes, longer than minizip finds.
  const std::map<std::string, int> readable = {
      {"sample.zip", 3},          {"small.zip", 3},          {"same-name-cases.zip", 2}, {"zip64-info-zip.zip", 2},
      {"zip64-local.zip", 2},     {"damaged-fields.zip", 0}, {"methods.zip", 1},          {"long-name.zip", 1},
  };
  for (const std::string& file : corpusFiles("zip")) {
    const auto expected = readable.find(file.substr(file.rfind('/') + 1));
    ASSERT_NE(expected, readable.end()) << file << " has no expected count here";
    EXPECT_EQ(fuzzZip(bytesOf(file)), expected->second) << file;
  }
}

TEST_F(TextCorpus, TruncationsAndBitFlipsEndInAResult) {
  struct Reader {
    const char* folder;
    int (*read)(std::span<const uint8_t>);
    size_t truncationStep;
    int flips;
  } readers[] = {{"config", fuzzConfig, 1, 200}, {"zip", fuzzZip, 7, 200}, {"script", fuzzScript, 23, 100}};
  for (const Reader& reader : readers) {
    for (const std::string& file : corpusFiles(reader.folder)) {
      SCOPED_TRACE(file);
      replayDamaged(bytesOf(file), reader.truncationStep, reader.flips,
                    [&](std::span<const uint8_t> bytes) { reader.read(bytes); });
    }
  }
}
