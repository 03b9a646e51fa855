// The sample demo plays headless to its end, its captured frames show its
// fills and its tunnel inside the screen layer's rows only, and its music
// sounds to the end, fading out over the last second.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestMusic.h"
#include "support/TestSupport.h"

TEST(SampleDemo, PlaysToItsEndAndFillsOnlyTheScreenRows) {
  ScopedDemoDir dir;
  std::filesystem::copy(DEMOPLAYER_SOURCE_DIR "/demos/sample", dir.path(),
                        std::filesystem::copy_options::recursive);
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
