// A whole headless run with frame capture: a colour filter, a line shift and
// the switch-off noise on a small screen, read back from the captured frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {
// 64 x 48 display; the screen layer is rows 4 to 43.
constexpr int kFirstRow = 4;
constexpr int kLastRow = 43;
constexpr uint32_t kBars[4] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};

// A 64 x 40 picture whose column x has colour kBars[x mod 4].
Bytes barsPicture() {
  ColorTable colors{};
  for (int k = 0; k < 4; ++k) colors[k] = kBars[k];
  std::vector<uint8_t> indices(64 * 40);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 64 % 4);
  return pcxFile(64, 40, indices, colors);
}
}  // namespace

TEST(FilterScriptRun, ColourFilterLineShiftAndSwitchOffNoise) {
  ScopedDemoDir dir;
  writeSmallConfig("NOSOUND\n");
  writeBytes("bars.pcx", barsPicture());
  writeFile("main.txt",
            "create Layer32bpp bars = bars.pcx\n"
            "create FillColor32bpp orange { color = const ( 255 , 128 , 0 ) }\n"
            "create ColorFilter32bpp swap { source = screen }\n"
            "create FillColor32bpp black { }\n"
            "create CanalPlusFilter32bpp shift { source = bars amplitude = const 2 frequency = const 0 }\n"
            "create NoiseTvoff32bpp noise { }\n"
            "play orange 0 1 0 1 0\n"
            "play swap 0 1 0 1 1\n"
            "play black 1 2 0 1 0\n"
            "play shift 1 2 0 1 1\n"
            "play noise 2 3 0 1 0\n"
            "wait 99999\n");
  RunResult run = runCapturingFrames(dir, 27);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;

  // 0.5 s: orange (255, 128, 0) with red and blue exchanged, in the screen rows only.
  const PngImage swapped = readCapturedFrame(5);
  ASSERT_EQ(swapped.width, 64);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(swapped.at(x, y), y >= kFirstRow && y <= kLastRow ? 0x0080FFu : 0u) << x << "," << y;

  // 1.5 s: local time 0.5, every row shifted by trunc(2 cos 0.5) = 1 over black.
  const PngImage shifted = readCapturedFrame(15);
  for (int y = kFirstRow; y <= kLastRow; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(shifted.at(x, y), x == 0 ? 0u : kBars[(x - 1) % 4]) << x << "," << y;

  // 2.5 s: the noise's first greys 150, 203, 229, 114 on the first screen row.
  const PngImage noise = readCapturedFrame(25);
  EXPECT_EQ(noise.at(0, kFirstRow), 0x969696u);
  EXPECT_EQ(noise.at(1, kFirstRow), 0xCBCBCBu);
  EXPECT_EQ(noise.at(2, kFirstRow), 0xE5E5E5u);
  EXPECT_EQ(noise.at(3, kFirstRow), 0x727272u);
  EXPECT_EQ(noise.at(0, kFirstRow - 1), 0u);
}
