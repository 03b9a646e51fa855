// Replays the MPEG audio start fuzz corpus under the normal build (and so
// under ASan/UBSan in the sanitizer build): each seed gets its answer, and
// every truncation and a sweep of bit flips of it end in one, never in a bad
// access or a hang.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/Mp3StartFuzzEntry.h"
#include "support/CorpusReplay.h"
#include "support/ImageFiles.h"

TEST(Mp3StartCorpus, SeedFilesGetTheirAnswer) {
  std::vector<std::string> files = corpusFiles("mp3start");
  EXPECT_GE(files.size(), 2u);
  for (const std::string& file : files) {
    // The PCM one is there to be refused; the others start with MPEG audio.
    const bool pcm = std::filesystem::path(file).filename() == "riff-pcm.wav";
    EXPECT_EQ(fuzzMp3Start(readBytes(file)), pcm ? "a WAV file of other audio, not MPEG" : "") << file;
  }
  EXPECT_EQ(fuzzMp3Start({}), "no MPEG audio frame where its audio starts");
}

TEST(Mp3StartCorpus, TruncationsAndBitFlipsEndInAnAnswer) {
  constexpr int kFlipsPerFile = 300;
  for (const std::string& file : corpusFiles("mp3start")) {
    SCOPED_TRACE(file);
    replayDamaged(readBytes(file), 1, kFlipsPerFile, [](std::span<const uint8_t> bytes) {
      std::string problem = fuzzMp3Start(bytes);
      EXPECT_TRUE(problem.empty() || problem == "a WAV file of other audio, not MPEG" ||
                  problem == "no MPEG audio frame where its audio starts")
          << problem;
    });
  }
}
