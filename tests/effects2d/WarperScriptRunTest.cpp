// Whole headless runs of the warper, light and fire effects, read back from
// the captured frames (10 frames a second, one frame kept per frame).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "layers/images/DecodedImage.h"
#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {
constexpr int kTop = 4;  // the screen layer's first display row (64 x 40 from row 4)

// A PCX of `indices` with colours colour(i) for every index.
template <class Colour>
void writePcx(const std::string& name, int w, int h, const std::vector<uint8_t>& indices, Colour colour) {
  ColorTable colours{};
  for (int i = 0; i < 256; ++i) colours[i] = colour(i);
  writeBytes(name, pcxFile(w, h, indices, colours));
}

uint32_t rgb(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }
}  // namespace

TEST(WarperScriptRun, RotozoomDistoLightAndFireOnScreen) {
  ScopedDemoDir dir;
  DemoConfig config;
  config.slots64k = 16;
  config.screenSlots = 8;
  config.flags = "NOSOUND\n";
  writeConfig(config);
  // The texture: texel (c, r) holds index 3c + 5r, colour (i, 255 - i, 77).
  std::vector<uint8_t> texture(65536);
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) texture[r * 256 + c] = static_cast<uint8_t>(3 * c + 5 * r);
  writePcx("tex.pcx", 256, 256, texture, [](int i) { return packRgb(uint32_t(i), uint32_t(255 - i), 77); });
  writePcx("flat.pcx", 256, 256, std::vector<uint8_t>(65536, 0), [](int) { return packRgb(16, 32, 48); });
  writePcx("flat8.pcx", 256, 256, std::vector<uint8_t>(65536, 0), [](int) { return packRgb(0, 0, 0); });
  // Even greys (level / 2, low bit cleared): the add of render 33 is exact on even channels.
  writePcx("grey.pcx", 1, 1, {0}, [](int i) { const uint32_t g = uint32_t(i >> 1) & 0xFEu; return packRgb(g, g, g); });
  writePcx("red.pcx", 1, 1, {0}, [](int i) { return packRgb(uint32_t(i), 0, 0); });
  writePcx("black.pcx", 64, 40, std::vector<uint8_t>(64 * 40, 0), [](int) { return packRgb(0, 0, 0); });
  writeFile("main.txt",
            "create Layer32bpp tex = tex.pcx\n"
            "create Layer32bpp flat = flat.pcx\n"
            "create Layer8bpp lights = black.pcx\n"
            "create Layer8bpp flames = black.pcx\n"
            "create Palette grey = grey.pcx\n"
            "create Palette red = red.pcx\n"
            "create Rotozoom32bpp roto { map = tex zoom = const 256 center = create Vector2 c = linear [ ( 0 , 0 ) , ( 1 , 0 ) , 1 ] }\n"
            "create Disto32bpp disto { map = flat type = \"warper\" light_buffer = lights compute_light = true }\n"
            "create FillBitmapLayer32bpp showLight { source = lights palette = grey render = const 33 }\n"
            "create QuenbyFire8bpp fire { screen = flames flame = true }\n"
            "create FillBitmapLayer32bpp showFire { source = flames palette = red }\n"
            "play roto 0 1 0 1 0\n"
            "play disto 1.05 2 0 1 0\n"
            "play showLight 1.05 2 0 1 1\n"
            "play fire 2.05 3 0 1 0\n"
            "play showFire 2.05 3 0 1 1\n"
            "wait 99999\n");
  std::filesystem::create_directory("capture");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=24",
                                             "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;

  // Rotozoom, zoom 256, angle 0: pixel (x, y) shows texel (x / 16 - cx, y / 16 - cy)
  // with the centre in 16-pixel nodes: (32, 20) at 0 s gives (2, 1), (48, 20) at 0.5 s (3, 1).
  for (const auto& [frame, cx] : {std::pair{0, 2}, std::pair{5, 3}}) {
    const PngImage image = readCapturedFrame(frame);
    ASSERT_EQ(image.width, 64);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) {
        const int i = (3 * ((x / 16 - cx) & 255) + 5 * ((y / 16 - 1) & 255)) & 255;
        const uint32_t want = y < 32 ? rgb(i, 255 - i, 77) : 0;
        ASSERT_EQ(image.at(x, y + kTop), want) << "frame " << frame << " pixel " << x << "," << y;
      }
  }
  // Disto over a flat (16, 32, 48) map, its light added as an even grey (level 191 gives 94, 184 gives 92): the
  // corner nodes (0, 0) and (1, 0) of the warper hold the levels
  // 31 sin((t - x) pi / 128) + 32 (sin(-t pi / 128) + 2 cos((x + t) pi / 128)) + 128,
  // at 0.05 s and 0.55 s 191.999 and 191.98 (x = 0), 184.69 and 184.52 (x = 8).
  for (int frame : {11, 16}) {
    const PngImage image = readCapturedFrame(frame);
    EXPECT_EQ(image.at(0, kTop), rgb(16 + 94, 32 + 94, 48 + 94)) << frame;
    EXPECT_EQ(image.at(8, kTop), rgb(16 + 92, 32 + 92, 48 + 92)) << frame;
  }
  // The fire: seeds (997^n mod 65536) * 153 >> 16 are 2, 25, 133, ... for the
  // 16 blocks of the first frame, then 91, 73, 70, ... in red.
  const PngImage first = readCapturedFrame(21), second = readCapturedFrame(22);
  for (int y = 37; y < 40; ++y) {
    EXPECT_EQ(first.at(0, y + kTop), rgb(2, 0, 0));
    EXPECT_EQ(first.at(8, y + kTop), rgb(133, 0, 0));
    EXPECT_EQ(second.at(0, y + kTop), rgb(91, 0, 0));
    EXPECT_EQ(second.at(8, y + kTop), rgb(70, 0, 0));
  }
  EXPECT_EQ(first.at(0, kTop), 0u);
}
