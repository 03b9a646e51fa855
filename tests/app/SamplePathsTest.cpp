// Every pixel path draws the same pictures over the whole sample demo: each
// section of its timeline is played in this process from its own start for
// its length, once under each path, and every captured frame is held equal
// across the paths. The unit tests hold each fast path to its reference on
// random spans; this holds them over the layer sizes, overlaps and sequences
// of calls a real demo makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "app/Player.h"
#include "layers/pixels/PixelPath.h"
#include "support/SampleTimeline.h"
#include "support/TestSupport.h"

namespace {
constexpr double kFramesPerSecond = 10.0;

uint64_t fnv1a(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// Plays the current folder's demo under `path`, every frame captured into
// `folder`; the hash of each frame's file, in order.
std::vector<uint64_t> frameHashes(PixelPath path, const std::string& folder) {
  std::filesystem::create_directory(folder);
  PlatformOptions options;
  options.headless = true;
  options.framesPerSecond = kFramesPerSecond;
  options.captureDir = std::filesystem::absolute(folder).string();
  resetPlayerForTests();
  setPixelPath(path);
  const int status = runPlayer(options);
  resetPixelPathForTests();
  EXPECT_EQ(status, 0) << readFile("logfile.txt");
  std::vector<uint64_t> hashes;
  for (int n = 0;; ++n) {
    std::ostringstream name;
    name << folder << "/frame-" << std::setw(6) << std::setfill('0') << n << ".png";
    if (!std::filesystem::exists(name.str())) break;
    hashes.push_back(fnv1a(readFile(name.str())));
    std::filesystem::remove(name.str());
  }
  return hashes;
}

class SamplePaths : public ::testing::TestWithParam<Section> {
 protected:
  void TearDown() override {
    resetPlayerForTests();
    resetPixelPathForTests();
  }
};
}  // namespace

TEST_P(SamplePaths, EveryPathDrawsTheSameFrames) {
  const Section section = GetParam();
  ScopedDemoDir dir;
  copySampleInto(dir.path());
  int plays = 0;
  writeFile("main.txt", sampleStretchScript(section.start, section.end, plays));
  ASSERT_GT(plays, 0);
  const std::vector<uint64_t> reference = frameHashes(PixelPath::Reference, "reference");
  // One frame at time 0 and one per tenth of a second up to the end.
  ASSERT_GE(reference.size(), static_cast<size_t>((section.end - section.start) * kFramesPerSecond));
  const struct {
    PixelPath path;
    const char* name;
  } paths[] = {{PixelPath::Fast, "fast"}, {PixelPath::Avx2, "avx2"}, {PixelPath::Sse2, "sse2"}};
  for (const auto& [path, name] : paths) {
    // Without AVX2 the AVX2 path is the SSE2 one, played already.
    if (path == PixelPath::Avx2 && !pixelpath::processorHasAvx2) continue;
    const std::vector<uint64_t> frames = frameHashes(path, name);
    ASSERT_EQ(frames.size(), reference.size()) << name;
    for (size_t n = 0; n < frames.size(); ++n)
      ASSERT_EQ(frames[n], reference[n]) << "the " << name << " path differs from the reference at frame " << n
                                         << ", " << seconds(section.start + n / kFramesPerSecond) << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Sample, SamplePaths, ::testing::ValuesIn(sampleSections()),
                         [](const ::testing::TestParamInfo<Section>& info) {
                           std::string name = "From" + seconds(info.param.start) + "s";
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });
