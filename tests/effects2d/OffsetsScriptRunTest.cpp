// A whole headless run of the offsets-table family: a tube table, a shading
// table from a palette and a texture, both written by the test, and a lit
// tunnel with a moving displacement, read back from the captured frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {
// 64 x 48 display; the screen layer is rows 4 to 43 (64 x 40, centre (32, 20)).
constexpr int kFirstRow = 4;

// Texel (u, v) of the texture is colour index (3u + 5v) mod 256; palette
// entry k is (k, 255 - k, 7).
void writeTexture() {
  std::vector<uint8_t> indices(256 * 256);
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) indices[v * 256 + u] = static_cast<uint8_t>(3 * u + 5 * v);
  ColorTable colours{};
  for (int k = 0; k < 256; ++k) colours[k] = static_cast<uint32_t>(k << 16 | (255 - k) << 8 | 7);
  writeBytes("texture.pcx", pcxFile(256, 256, indices, colours));
}

// Light 128 (the palette colour) on the left half, 64 (half way from black) on the right.
void writeLightMap() {
  std::vector<uint8_t> light(64 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) light[y * 64 + x] = x < 32 ? 128 : 64;
  writeBytes("light.pcx", pcxFile(64, 40, light, ColorTable{}));
}
}  // namespace

TEST(OffsetsScriptRun, LitTunnelOverATubeTableMovesWithItsDisplacement) {
  ScopedDemoDir dir;
  DemoConfig config;
  config.screenSlots = 6;  // the 32-bit table (4) and the light map (1)
  config.flags = "NOSOUND\n";
  writeConfig(config);
  writeTexture();
  writeLightMap();
  writeFile("main.txt",
            "create Layer32bpp tube = size 64 40\n"
            "create Layer8bpp texture = texture.pcx\n"
            "create Palette colours = texture.pcx\n"
            "create Layer8bpp light = light.pcx\n"
            "create Layer32bpp shades = size 256 256\n"
            "execute OffsetsTube { offsets = tube }\n"
            "execute ShadingLut { lut = shades palette = colours }\n"
            "create TunnelLighted32bpp tunnel { map = texture lightmap = light lut = shades offsets = tube\n"
            "  displacement = create Vector2 move = linear [ ( 0.5 , 0.5 ) , ( 100.5 , 50.5 ) , 0.1 ] }\n"
            "play tunnel 0 10 0 1 0\n"
            "wait 99999\n");
  std::filesystem::create_directory("capture");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=10",
                                             "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  // Entries of the tube table (u from the angle, v = ceil(4096 / (r + 4))):
  // (42, 20) 0x2500, (33, 20) 0x3400, (20, 20) 0x0080, (32, 10) 0x25C1,
  // (0, 0) 0x6397. Displaced by the word of (2, 1) at 0.2 s and of (8, 4) at
  // 0.8 s, each texel index gives a colour index, lit on the right half at 64.
  struct FrameCase {
    int frame;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {2, {0x631C03, 0x087703, 0x8D7207, 0x047B03, 0xC13E07}},
      {8, {0x760903, 0x1C6303, 0xB44B07, 0x186703, 0xE81707}},
  };
  const int points[][2] = {{42, 20}, {33, 20}, {20, 20}, {32, 10}, {0, 0}};
  for (const FrameCase& c : cases) {
    const PngImage image = readCapturedFrame(c.frame);
    ASSERT_EQ(image.width, 64);
    for (size_t p = 0; p < c.pixels.size(); ++p)
      EXPECT_EQ(image.at(points[p][0], kFirstRow + points[p][1]), c.pixels[p])
          << "frame " << c.frame << " pixel " << points[p][0] << "," << points[p][1];
    EXPECT_EQ(image.at(10, 0), 0u);  // above the screen layer
  }
}
