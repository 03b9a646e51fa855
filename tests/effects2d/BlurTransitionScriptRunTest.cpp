// A whole headless run: a linear blur of a striped picture, then a pattern
// transition to a second picture, read back from the captured frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {
// 64 x 48 display; the screen layer is 64 x 40, rows 4 to 43.
constexpr int kWidth = 64, kHeight = 40, kFirstRow = 4;

void writePcx(const std::string& name, const std::vector<uint8_t>& indices, const ColorTable& colors) {
  const Bytes file = pcxFile(kWidth, kHeight, indices, colors);
  writeBytes(name, file);
}

// Every screen pixel of column x is colourOf(x).
template <class ColourOf>
::testing::AssertionResult showsColumns(const PngImage& image, ColourOf colourOf) {
  if (image.width != 64 || image.height != 48) return ::testing::AssertionFailure() << "no 64 x 48 frame";
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (image.at(x, y + kFirstRow) != colourOf(x))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex
                                             << image.at(x, y + kFirstRow) << ", expected " << colourOf(x);
  return ::testing::AssertionSuccess();
}
}  // namespace

TEST(BlurTransitionScriptRun, BlurThenPatternTransitionBetweenTwoPictures) {
  ScopedDemoDir dir;
  // Stripes: columns alternate black and 0xFEFEFE; the target picture is
  // 0xC08040; the pattern's column x is 4x + 2.
  ColorTable stripeColors{}, targetColors{}, grey{};
  stripeColors[1] = packRgb(0xFE, 0xFE, 0xFE);
  targetColors[0] = packRgb(0xC0, 0x80, 0x40);
  for (uint32_t i = 0; i < 256; ++i) grey[i] = packRgb(i, i, i);
  std::vector<uint8_t> stripes(kWidth * kHeight), pattern(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    stripes[i] = static_cast<uint8_t>(i % 2);
    pattern[i] = static_cast<uint8_t>(i % kWidth * 4 + 2);
  }
  writePcx("stripes.pcx", stripes, stripeColors);
  writePcx("target.pcx", std::vector<uint8_t>(kWidth * kHeight, 0), targetColors);
  writePcx("pattern.pcx", pattern, grey);
  DemoConfig config;
  config.screenSlots = 16;
  config.flags = "NOSOUND\n";
  writeConfig(config);
  writeFile("main.txt",
            "create Layer32bpp stripes = stripes.pcx\n"
            "create Layer32bpp target = target.pcx\n"
            "create Layer8bpp pattern = pattern.pcx\n"
            "create Linearblur32bpp blur { source = stripes intensity = const 1 wrapping = true }\n"
            "create PatternTransition32bpp fade { source = target pattern = pattern }\n"
            "play blur 0 0.35 0 1 0\n"
            "play fade 0.5 2 0 1 0\n"
            "wait 99999\n");
  std::filesystem::create_directory("capture");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=18",
                                             "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  // Radius 1 with wrapping: every pixel is the mean of a black and a light column.
  const uint32_t blurred = 0x7F7F7F, target = 0xC08040;
  EXPECT_TRUE(showsColumns(readCapturedFrame(2), [&](int) { return blurred; }));
  // The transition's start (threshold 0) takes no pattern level 2 or more.
  EXPECT_TRUE(showsColumns(readCapturedFrame(5), [&](int) { return blurred; }));
  // Half way, threshold 128: columns 0 to 31 (levels 2 to 126) show the target.
  EXPECT_TRUE(showsColumns(readCapturedFrame(10), [&](int x) { return x <= 31 ? target : blurred; }));
  // From progress 1 on the whole target.
  EXPECT_TRUE(showsColumns(readCapturedFrame(16), [&](int) { return target; }));
}
