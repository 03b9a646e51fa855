// Replays the fuzz corpus through every reader under the normal build (and so
// under ASan/UBSan in the sanitizer build): each seed file reads cleanly, and
// every truncation and a sweep of bit flips of it end in a result, never in a
// bad access or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fuzz/ImageFuzzEntries.h"
#include "layers/ImageFixtures.h"

namespace {
struct CorpusReader {
  const char* folder;
  int (*read)(std::span<const uint8_t>);
};

const CorpusReader kReaders[] = {
    {"pcx", fuzzPcx}, {"gif", fuzzGif}, {"bmp", fuzzBmp}, {"jpeg", fuzzJpeg}, {"rle", fuzzRle},
};

std::vector<std::string> filesOf(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(corpusDir() + "/" + folder))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// A small PRNG keyed by the file and the flip number, so a failure is its own repro.
uint32_t nextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}
}  // namespace

TEST(ImageCorpus, SeedFilesReadCleanly) {
  for (const CorpusReader& reader : kReaders) {
    std::vector<std::string> files = filesOf(reader.folder);
    EXPECT_GE(files.size(), 2u) << reader.folder;
    for (const std::string& file : files) EXPECT_EQ(reader.read(readBytes(file)), 0) << file;
  }
}

TEST(ImageCorpus, TruncationsAndBitFlipsEndInAResult) {
  constexpr int kFlipsPerFile = 300;
  for (const CorpusReader& reader : kReaders) {
    for (const std::string& file : filesOf(reader.folder)) {
      SCOPED_TRACE(file);
      testing::internal::CaptureStdout();  // the BMP reader's messages
      const std::vector<uint8_t> bytes = readBytes(file);
      for (size_t size = 0; size < bytes.size(); ++size) reader.read(std::span(bytes).first(size));
      uint32_t state = static_cast<uint32_t>(bytes.size());
      for (int flip = 0; flip < kFlipsPerFile; ++flip) {
        std::vector<uint8_t> damaged = bytes;
        int bitsToFlip = 1 + static_cast<int>(nextRandom(state) % 4);
        for (int i = 0; i < bitsToFlip; ++i) {
          uint32_t bit = nextRandom(state) % (bytes.size() * 8);
          damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        }
        reader.read(damaged);
      }
      testing::internal::GetCapturedStdout();
    }
  }
}
