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

// A tunnel flight under radial blurs at 1920 x 1080, the centre wandering to
// the edges and the intensity swinging (through the tables every blend form
// takes, 0.6 and 1 among them), a second blur centred on a corner: every path
// draws the frames of the reference. A few frames, so the test stays quick.
TEST(RadialBlurPaths, EveryPathDrawsTheSameFramesOfAWideTunnelScene) {
  ScopedDemoDir dir;
  DemoConfig config;
  config.sizex = 1920;
  config.sizey = 1080;
  config.height = 1080;
  config.heightOffset = 0;
  config.screenSlots = 8;
  writeConfig(config);
  writeFile("main.txt",
            "create Layer32bpp tube = size 1920 1080\n"
            "execute OffsetsTube { offsets = tube radius = const 2 depth = const 2048 fov = const 4 }\n"
            "create Layer32bpp wall = size 256 256\n"
            "execute OffsetsTube { offsets = wall radius = const 3 depth = const 700 fov = const 1 }\n"
            "create Tunnel32bpp fly { map = wall offsets = tube\n"
            "  displacement = create Vector2 flight = linear [ ( 0 , 0 ) , ( 255 , 0 ) , 0.5 ] }\n"
            "create Radialblur32bpp zoom { smoothness = const 6\n"
            "  position = create Vector2 wander = sinus [ ( 0 , 0 ) , ( 1.2 , 0.8 ) , 5 ]\n"
            "  intensity = create Float strength = sinus [ 0.6 , 0.5 , 7 ] }\n"
            "create Radialblur32bpp corner { smoothness = const 1.5 intensity = const 0.6 position = const ( 1 , -1 ) }\n"
            "play fly 0 1 0 1 0\n"
            "play zoom 0 1 0 1 1\n"
            "play corner 0.3 0.5 0 1 2\n"
            "wait 0.6\n"
            "end\n");
  const std::vector<uint64_t> reference = frameHashes(PixelPath::Reference, "reference");
  ASSERT_GE(reference.size(), 6u);
  for (const PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
    if (path == PixelPath::Avx2 && !pixelpath::processorHasAvx2) continue;
    EXPECT_EQ(frameHashes(path, "path"), reference) << "path " << static_cast<int>(path);
  }
  resetPlayerForTests();
}
