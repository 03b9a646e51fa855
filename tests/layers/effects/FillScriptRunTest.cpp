// Whole headless runs of the player that fill the screen layer, read back
// from the captured frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace {
// 64 x 48 display; the screen layer is rows 4 to 43.
constexpr int kFirstRow = 4;
constexpr int kLastRow = 43;

// Runs `mainText` at 10 frames per second for `frames` frames, keeping every frame.
RunResult runCaptured(const ScopedDemoDir& dir, const std::string& mainText, int frames) {
  writeSmallConfig("NOSOUND\n");
  writeFile("main.txt", mainText);
  std::filesystem::create_directory("capture");
  return runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=" + std::to_string(frames),
                                    "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
}

// Every pixel of the screen layer's rows is `inside`, every other pixel black.
::testing::AssertionResult showsOnlyInTheScreenRows(const PngImage& image, uint32_t inside) {
  if (image.width != 64 || image.height != 48) return ::testing::AssertionFailure() << "no 64 x 48 frame";
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint32_t expected = y >= kFirstRow && y <= kLastRow ? inside : 0;
      if (image.at(x, y) != expected)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << image.at(x, y)
                                             << ", expected " << expected;
    }
  return ::testing::AssertionSuccess();
}
}  // namespace

TEST(FillScriptRun, BlendedThenOrangeFillsStayInTheScreenLayer) {
  ScopedDemoDir dir;
  RunResult run = runCaptured(dir,
                              "create FillColor32bpp white { color = const ( 255 , 255 , 255 ) }\n"
                              "create FillColor32bpp black { render = const 16 }\n"
                              "create FillColor32bpp orange { color = const ( 255 , 128 , 0 ) }\n"
                              "play white 0 0.5 0 1 0\n"
                              "play black 0 0.5 0 1 1\n"
                              "play orange 0.5 10 0 1 0\n"
                              "wait 99999\n",
                              10);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(showsOnlyInTheScreenRows(readCapturedFrame(2), 0x7F7F7F));
  EXPECT_TRUE(showsOnlyInTheScreenRows(readCapturedFrame(7), 0xFF8000));
}

TEST(FillScriptRun, KeytrackColourIsInterpolatedOnScreen) {
  // Linear from black at 0 s to (201, 101, 51) at 2 s: half way at 1 s.
  ScopedDemoDir dir;
  RunResult run = runCaptured(dir,
                              "create KeytrackVector3 track = { 2 , [ { 0 , ( 0 , 0 , 0 ) } ,"
                              " { 2 , ( 201 , 101 , 51 ) } ] }\n"
                              "create Vector3 colour = keytrack [ linear , track , 1 ]\n"
                              "create FillColor32bpp fill { color = colour }\n"
                              "play fill 0 10 0 1 0\n"
                              "wait 99999\n",
                              12);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(showsOnlyInTheScreenRows(readCapturedFrame(0), 0x000000));
  EXPECT_TRUE(showsOnlyInTheScreenRows(readCapturedFrame(10), 0x643219));
}
