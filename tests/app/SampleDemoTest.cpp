// The sample demo plays headless to its end, its captured frames show its
// fills and its tunnel inside the screen layer's rows only, and its music
// sounds to the end, fading out over the last second. Watched frame by frame
// at its cuts, no frame flashes; the fire starts over a picture; the line
// tunnel fills the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/Player.h"
#include "support/SampleTimeline.h"
#include "support/TestMusic.h"
#include "support/TestSupport.h"

TEST(SampleDemo, PlaysToItsEndAndFillsOnlyTheScreenRows) {
  ScopedDemoDir dir;
  copySampleInto(dir.path());
  std::filesystem::create_directory("capture");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=2", "DEMOPLAYER_FRAMES=100",
                                             "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"message : end of demo"}));
  for (int n = 0; n < 60; ++n) {
    SCOPED_TRACE(n);
    PngImage image = readCapturedFrame(n);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    for (int x = 0; x < 640; x += 7) {
      EXPECT_EQ(image.at(x, 39), 0u);
      EXPECT_EQ(image.at(x, 440), 0u);
    }
  }
  // At 0.5 s the colour cycle is (128, 96, 160) + (127, 90, 95) * sin(1.25).
  PngImage half = readCapturedFrame(1);
  EXPECT_EQ(half.at(639, 439), 0xF8B5FAu);
  // At 12 s the tunnel has flown 2 s: displacement (200, 0), word 0xC800.
  // Screen pixel (420, 200) is 100 right of the centre: tube entry u 0,
  // v ceil(4096 / 104) = 40, displaced to texel (0, 240): tile 0 + 15 is
  // brick, index 200 + 3 * 0 = 200, colour (200, 120, 55); its light is
  // 100 * 255 / 320 = 79, so the shading row gives trunc(79 * c / 128).
  PngImage tunnel = readCapturedFrame(24);
  EXPECT_EQ(tunnel.at(420, 240), 0x7B4A21u);
  // 15 s and 16.5 s (the rotozoom, then the tunnel of warpers.txt): black
  // rounded corners of radius 24 cut into a picture that is not black.
  for (int n : {30, 33}) {
    SCOPED_TRACE(n);
    PngImage warp = readCapturedFrame(n);
    for (const auto& [x, y] : {std::pair{0, 40}, std::pair{639, 40}, std::pair{0, 439}, std::pair{639, 439}})
      EXPECT_EQ(warp.at(x, y), 0u);
    EXPECT_NE(warp.at(320, 240), 0u);
  }
  // 31 s and 33 s, the 3D scene: the ground and every depth left unwritten
  // fog to the night blue (16, 24, 56) exactly; the torus and the ring cover
  // much of the middle of the picture, and they move.
  PngImage early = readCapturedFrame(62), late = readCapturedFrame(66);
  EXPECT_EQ(early.at(5, 45), 0x101838u);
  EXPECT_EQ(late.at(634, 434), 0x101838u);
  int covered = 0, moved = 0;
  for (int y = 160; y < 320; ++y)
    for (int x = 160; x < 480; ++x) {
      covered += early.at(x, y) != 0x101838u;
      moved += early.at(x, y) != late.at(x, y);
    }
  EXPECT_GT(covered, 20000);
  EXPECT_GT(moved, 5000);
  // The music lasts the 34 s: no second of the second half is quiet.
  TestWav wav = readTestWav(dir.path() + "/capture/audio.wav");
  ASSERT_TRUE(wav.wellFormed);
  constexpr size_t kSecond = 44100;
  for (size_t second = 17; second < 34; ++second)
    EXPECT_GT(peakOf(wav, second * kSecond, (second + 1) * kSecond), 4000) << "second " << second;
  // It fades out over the last second instead of being cut: at two frames a
  // second the fade's frame at 33.5 s sets the volume to 0.45.
  const int full = peakOf(wav, 33 * kSecond, 33 * kSecond + kSecond / 2);
  EXPECT_LT(peakOf(wav, 33 * kSecond + kSecond / 2, 34 * kSecond), full / 2) << full;
}

namespace {
constexpr double kWatchedRate = 30.0;

// The mean brightness of a frame: its red, green and blue bytes averaged, over 255.
double meanBrightness(const PngImage& image) {
  uint64_t sum = 0;
  for (uint8_t byte : image.rgb) sum += byte;
  return image.rgb.empty() ? 0.0 : static_cast<double>(sum) / (255.0 * static_cast<double>(image.rgb.size()));
}

// The sample's folder copied into the current one, its main.txt cut to
// [from, to) and played in this process at 30 frames a second; its frames.
std::vector<PngImage> playStretch(const ScopedDemoDir& dir, double from, double to) {
  int plays = 0;
  writeFile("main.txt", sampleStretchScript(from, to, plays));
  EXPECT_GT(plays, 0);
  std::filesystem::create_directory("capture");
  PlatformOptions options;
  options.headless = true;
  options.framesPerSecond = kWatchedRate;
  options.captureDir = dir.path() + "/capture";
  resetPlayerForTests();
  const int status = runPlayer(options);
  resetPlayerForTests();
  EXPECT_EQ(status, 0) << readFile("logfile.txt");
  std::vector<PngImage> frames;
  for (int n = 0;; ++n) {
    PngImage frame = readCapturedFrame(n);
    if (frame.width == 0) break;
    frames.push_back(std::move(frame));
  }
  std::filesystem::remove_all("capture");
  return frames;
}

// The pixels of a frame's screen rows (40 to 439) that are not `ground`.
int pixelsOtherThan(const PngImage& frame, uint32_t ground) {
  int count = 0;
  for (int y = 40; y < 440; ++y)
    for (int x = 0; x < frame.width; ++x) count += frame.at(x, y) != ground;
  return count;
}
}  // namespace

// A frame flashes when its mean brightness lies above both neighbours' or
// below both, by more than the margin each way: 0.02 of full white, about
// five levels of 255 over the whole picture. The first frame of the 3D
// scene once did (0.103, 0.203, 0.159), lit before its node's first render
// without the node's scale. Every cut of the timeline is watched at 30
// frames a second, 0.2 s either side.
TEST(SampleDemo, NoFrameAtACutOfTheTimelineFlashesAgainstBothNeighbours) {
  constexpr double kMargin = 0.02;
  constexpr double kAside = 0.2;
  const std::vector<double> cuts = sampleCuts();
  ASSERT_GE(cuts.size(), 6u);
  for (double cut : cuts) {
    SCOPED_TRACE("the cut at " + seconds(cut) + " s");
    ScopedDemoDir dir;
    copySampleInto(dir.path());
    const std::vector<PngImage> frames = playStretch(dir, cut - kAside, cut + kAside);
    ASSERT_GE(frames.size(), 12u);
    std::vector<double> means;
    for (const PngImage& frame : frames) means.push_back(meanBrightness(frame));
    for (size_t n = 1; n + 1 < means.size(); ++n) {
      const double up = means[n] - means[n - 1], down = means[n] - means[n + 1];
      const bool flashes = (up > kMargin && down > kMargin) || (up < -kMargin && down < -kMargin);
      EXPECT_FALSE(flashes) << "frame " << n << " at " << seconds(cut - kAside + n / kWatchedRate)
                            << " s: mean brightness " << means[n - 1] << ", " << means[n] << ", " << means[n + 1];
    }
  }
}

// At 17 s the fire starts from its bottom row, added over the ray-cast
// tunnel that goes on under it: no frame of 17.0 to 17.5 s is black, most
// of each one's screen shows the tunnel, and the fire rises in the bottom rows.
TEST(SampleDemo, TheFireStartsOverAPicture) {
  ScopedDemoDir dir;
  copySampleInto(dir.path());
  const std::vector<PngImage> frames = playStretch(dir, 17.0, 17.5);
  ASSERT_GE(frames.size(), 15u);
  for (size_t n = 0; n < frames.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_GT(pixelsOtherThan(frames[n], 0u), 640 * 400 * 3 / 4);
  }
  // The flames add red: the bottom rows of the last frame are redder than its middle.
  const PngImage& last = frames.back();
  uint64_t bottomRed = 0, middleRed = 0;
  for (int x = 24; x < 616; ++x) {
    bottomRed += last.at(x, 430) >> 16;
    middleRed += last.at(x, 240) >> 16;
  }
  EXPECT_GT(bottomRed, middleRed + 592 * 40) << bottomRed << " " << middleRed;
}

// The line-drawn tunnel of 26 to 30 s, drawn alone on its night-blue ground
// (the discs, the corona and the trail left out): its lines reach over the
// whole screen, into nearly every cell of a grid of 8 x 5 cells of 80 x 80
// pixels, and ring the centre, in each quarter of the screen, near and far.
TEST(SampleDemo, TheLineTunnelFillsTheScreenWithRings) {
  ScopedDemoDir dir;
  copySampleInto(dir.path());
  std::string tunnelsOnly;
  for (const std::string& line : readLines("roundshapes.txt")) {
    PlayLine play;
    if (readPlay(line, play) && play.name != "night" && play.name.rfind("tunnel", 0) != 0) continue;
    tunnelsOnly += line + "\n";
  }
  writeFile("roundshapes.txt", tunnelsOnly);
  const std::vector<PngImage> frames = playStretch(dir, 26.0, 30.0);
  ASSERT_GE(frames.size(), 120u);
  constexpr uint32_t kNight = 0x080A18u;
  for (size_t n : {size_t{0}, size_t{30}, size_t{60}, size_t{90}, size_t{119}}) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const PngImage& frame = frames[n];
    int cells = 0;
    for (int cy = 0; cy < 5; ++cy)
      for (int cx = 0; cx < 8; ++cx) {
        int lit = 0;
        for (int y = 40 + cy * 80; y < 120 + cy * 80; ++y)
          for (int x = cx * 80; x < cx * 80 + 80; ++x) lit += frame.at(x, y) != kNight;
        cells += lit > 40;
      }
    EXPECT_GE(cells, 36);
    // Along each half axis from the middle, the lines of several rings are crossed.
    const int midX = 320, midY = 240;
    const std::pair<int, int> ways[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& [dx, dy] : ways) {
      int crossings = 0;
      bool onLine = false;
      for (int step = 0; step < 200; ++step) {
        const bool lit = frame.at(midX + dx * step, midY + dy * step) != kNight;
        crossings += lit && !onLine;
        onLine = lit;
      }
      EXPECT_GE(crossings, 5) << "along (" << dx << ", " << dy << ")";
    }
  }
}
