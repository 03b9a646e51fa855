// Replays the fuzz corpus through every reader under the normal build (and so
// under ASan/UBSan in the sanitizer build): each seed file reads cleanly, and
// every truncation and a sweep of bit flips of it end in a result, never in a
// bad access or a hang.
#include <gtest/gtest.h>

#include "fuzz/ImageFuzzEntries.h"
#include "layers/ImageFixtures.h"
#include "support/CorpusReplay.h"

namespace {
struct CorpusReader {
  const char* folder;
  int (*read)(std::span<const uint8_t>);
};

const CorpusReader kReaders[] = {
    {"pcx", fuzzPcx}, {"gif", fuzzGif}, {"bmp", fuzzBmp}, {"jpeg", fuzzJpeg}, {"rle", fuzzRle},
};
}  // namespace

TEST(ImageCorpus, SeedFilesReadCleanly) {
  for (const CorpusReader& reader : kReaders) {
    std::vector<std::string> files = corpusFiles(reader.folder);
    EXPECT_GE(files.size(), 2u) << reader.folder;
    for (const std::string& file : files) EXPECT_EQ(reader.read(readBytes(file)), 0) << file;
  }
}

TEST(ImageCorpus, TruncationsAndBitFlipsEndInAResult) {
  constexpr int kFlipsPerFile = 300;
  for (const CorpusReader& reader : kReaders) {
    for (const std::string& file : corpusFiles(reader.folder)) {
      SCOPED_TRACE(file);
      testing::internal::CaptureStdout();  // the BMP reader's messages
      replayDamaged(readBytes(file), 1, kFlipsPerFile, [&](std::span<const uint8_t> bytes) { reader.read(bytes); });
      testing::internal::GetCapturedStdout();
    }
  }
}
