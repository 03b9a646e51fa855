// A whole headless run that draws a disc, a corona and a circle on a small
// screen, read back from a captured frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "effects2d/DiscTableReference.h"
#include "support/TestSupport.h"

namespace {
// 64 x 48 display; the 64 x 40 screen layer is rows 4 to 43.
constexpr int kFirstRow = 4;

using Pixel = std::pair<int, int>;

// Entries [from, to) of the sorted table around (cx, cy), in layer pixels.
std::set<Pixel> entries(int cx, int cy, int from, int to) {
  std::set<Pixel> out;
  for (int k = from; k < to; ++k) out.insert({cx + referenceDiscTable()[k].dx, cy + referenceDiscTable()[k].dy});
  return out;
}
}  // namespace

TEST(RoundShapesScriptRun, DiscCoronaAndCircleOnTheCapturedFrame) {
  ScopedDemoDir dir;
  writeSmallConfig("NOSOUND\n");
  writeFile("main.txt",
            "create FillColor32bpp clear { }\n"
            "create Disc32bpp disc { color = const ( 255 , 0 , 0 ) position = const ( -0.5 , -0.5 )"
            " radius = const 1 blur_radius = const 0 }\n"
            "create Corona32bpp corona { color = const ( 0 , 255 , 0 ) position = const ( 0.5 , -0.5 )"
            " radius = const 1 thickness = const 1 blur_radius = const 0 }\n"
            "create Circle32bpp circle { color_back = const ( 0 , 0 , 0 ) position = const ( 0 , 0.5 )"
            " nbr_edges = const 4 radius = const 8 render = const 32 }\n"
            "play clear 0 10 0 1 0\n"
            "play disc 0 10 0 1 1\n"
            "play corona 0 10 0 1 2\n"
            "play circle 0 10 0 1 3\n"
            "wait 99999\n");
  std::filesystem::create_directory("capture");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=3",
                                             "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const PngImage frame = readCapturedFrame(2);
  ASSERT_EQ(frame.width, 64);

  // Disc at (trunc(0.5 * 32), trunc(0.5 * 20)) = (16, 10): the first 6
  // entries. Corona at (48, 10): entries 6 to 24 of the 5 x 5 square.
  const std::set<Pixel> disc = entries(16, 10, 0, 6);
  const std::set<Pixel> corona = entries(48, 10, 6, 25);
  EXPECT_EQ(corona.size(), 19u);
  for (int y = 5; y <= 15; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t expected = disc.count({x, y}) ? 0xFF0000u : corona.count({x, y}) ? 0x00FF00u : 0u;
      EXPECT_EQ(frame.at(x, y + kFirstRow), expected) << x << "," << y;
    }
  // The circle's first edge, from (40, 30) to (32, 38): shade 31 of the ramp
  // from black to white (247) on (40 - j, 30 + j), shade 0 right of it.
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(frame.at(40 - j, 30 + j + kFirstRow), 0xF7F7F7u) << j;
    EXPECT_EQ(frame.at(41 - j, 30 + j + kFirstRow), 0u) << j;
  }
  EXPECT_EQ(frame.at(32, 30 + kFirstRow), 0u);
}
