#include "app/FrameCounter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

TEST(FrameCounter, RateFollowsTheFramesOfTheLastSecond) {
  struct Step {
    float t;
    int shownRate, frameCount;
  } steps[] = {
      {0.0f, 0, 1},  {0.5f, 0, 2},  {1.0f, 0, 3},   // not past 0 + 1.0 yet
      {1.01f, 4, 0},                                 // this frame counts, then the count restarts
      {0.2f, 4, 1},  {2.0f, 4, 2},                   // time jumped back: waits for 1.01 + 1.0
      {2.02f, 3, 0}, {2.5f, 3, 1},
  };
  FrameCounter counter;
  for (const Step& s : steps) {
    counter.countFrame();
    counter.updateRate(s.t);
    EXPECT_EQ(counter.shownRate, s.shownRate) << s.t;
    EXPECT_EQ(counter.frameCount, s.frameCount) << s.t;
  }
}

TEST(FrameCounter, LineShowsWholeSecondsAndTheRate) {
  struct Case {
    float t;
    int rate;
    std::string line;
  } cases[] = {
      {12.7f, 60, "12  60 FPS"},
      {0.99f, 0, "0  0 FPS"},
      {-0.5f, 0, "0  0 FPS"},
      {std::numeric_limits<float>::quiet_NaN(), 7, "0  7 FPS"},
  };
  for (const Case& c : cases) {
    FrameCounter counter;
    counter.shownRate = c.rate;
    std::ostringstream out;
    counter.writeLine(out, c.t);
    EXPECT_EQ(out.str(), c.line + '\0') << c.t;
  }
}

namespace {
// The 5 x 7 dots of the glyphs the counter line uses, as the project's sheet draws them.
const std::vector<std::string>& dotsOf(char c) {
  static const std::vector<std::string> zero = {"01110", "10001", "10011", "10101", "11001", "10001", "01110"};
  static const std::vector<std::string> one = {"00100", "01100", "00100", "00100", "00100", "00100", "01110"};
  static const std::vector<std::string> two = {"01110", "10001", "00001", "00010", "00100", "01000", "11111"};
  static const std::vector<std::string> blank(7, "00000");
  return c == '0' ? zero : c == '1' ? one : c == '2' ? two : blank;
}

constexpr int kLayerTop = 20;  // height_offset

// Character n of the line lies at layer column 24 + 12 n, row 12 (centred on
// (-0.8 + n * 0.075, -0.8) of a 320 x 200 layer); each dot is the 2 x 2 block
// at (3 + 2 dx, 1 + 2 dy) of its 16 x 16 cell.
::testing::AssertionResult showsCharacter(const PngImage& frame, int n, char c) {
  const int left = 24 + 12 * n, top = kLayerTop + 12;
  const std::vector<std::string>& dots = dotsOf(c);
  for (int dy = 0; dy < 7; ++dy)
    for (int dx = 0; dx < 5; ++dx) {
      const uint32_t expected = dots[dy][dx] == '1' ? 0xFFFFFF : 0;
      const uint32_t got = frame.at(left + 3 + 2 * dx, top + 1 + 2 * dy);
      if (got != expected)
        return ::testing::AssertionFailure() << "character " << n << " '" << c << "' dot " << dx << "," << dy;
    }
  return ::testing::AssertionSuccess();
}

// No white pixel outside the rows of the line's first glyph row band.
bool blackOutsideTheLine(const PngImage& frame) {
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if ((y < kLayerTop + 12 || y >= kLayerTop + 28) && frame.at(x, y) != 0) return false;
  return true;
}
}  // namespace

TEST(FrameCounter, CountersDrawTheLineInTheTopLeftOfTheScreen) {
  for (const std::string flags : {"NOSOUND COUNTERS\n", "NOSOUND\n"}) {
    ScopedDemoDir dir;
    writeSmallConfig(flags, 320, 240, 200, kLayerTop);
    writeFile("main.txt", "wait 99999\n");
    std::filesystem::create_directory("capture");
    RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=12",
                                               "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    // Frames 0 and 9 (0.0 s, 0.9 s) read "0  0 FPS"; frame 11 (1.1 s), past
    // the mark plus 1.0, shows the 12 frames counted so far: "1  12 FPS".
    struct Shot {
      const char* file;
      const char* line;
    } shots[] = {{"frame-000000.png", "0  0 "}, {"frame-000009.png", "0  0 "}, {"frame-000011.png", "1  12"}};
    for (const Shot& shot : shots) {
      PngImage frame = readPngRgb("capture/" + std::string(shot.file));
      ASSERT_EQ(frame.width, 320) << shot.file;
      ASSERT_EQ(frame.height, 240) << shot.file;
      EXPECT_TRUE(blackOutsideTheLine(frame)) << shot.file;
      if (flags.find("COUNTERS") == std::string::npos) {
        EXPECT_EQ(frame.rgb, std::vector<uint8_t>(320 * 240 * 3, 0)) << shot.file;
        continue;
      }
      for (int n = 0; n < 5; ++n) EXPECT_TRUE(showsCharacter(frame, n, shot.line[n])) << shot.file;
    }
  }
}

TEST(FrameCounter, MissingGlyphSheetEndsTheRunWithoutCounters) {
  ScopedDemoDir dir;
  writeSmallConfig("NOSOUND\n");
  std::filesystem::remove("police.pcx");
  writeFile("main.txt", "wait 99999\n");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=3"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(logHasException("Could not open file police.pcx on disk"));
}
