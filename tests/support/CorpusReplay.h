#pragma once
// Replays a fuzz corpus folder under the normal build (and so under ASan/UBSan
// in the sanitizer build): each seed, its truncations and a sweep of bit
// flips go through a reader, which must end in a result, never in a bad
// access or a hang.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The regular files of corpus folder `folder` (tests/fuzz/corpus/<folder>), sorted.
inline std::vector<std::string> corpusFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(DEMOPLAYER_SOURCE_DIR "/tests/fuzz/corpus/" + folder))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// A small PRNG keyed by the file and the flip number, so a failure is its own repro.
inline uint32_t nextCorpusRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Every truncation of `bytes` whose length is a multiple of `truncationStep`,
// then `flips` copies with 1 to 4 bits flipped.
inline void replayDamaged(const std::vector<uint8_t>& bytes, size_t truncationStep, int flips,
                          const std::function<void(std::span<const uint8_t>)>& read) {
  for (size_t size = 0; size < bytes.size(); size += truncationStep) read(std::span(bytes).first(size));
  if (bytes.empty()) return;
  uint32_t state = static_cast<uint32_t>(bytes.size());
  for (int flip = 0; flip < flips; ++flip) {
    std::vector<uint8_t> damaged = bytes;
    int bitsToFlip = 1 + static_cast<int>(nextCorpusRandom(state) % 4);
    for (int i = 0; i < bitsToFlip; ++i) {
      uint32_t bit = nextCorpusRandom(state) % (bytes.size() * 8);
      damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    }
    read(damaged);
  }
}
