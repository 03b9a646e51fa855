// Whole headless runs of the sprite effects' 3D path, read back from the
// captured frames; and Billboard32bpp's displacement mode drawn through the
// real quad in process.
//
// The 64 x 48 display shows the 64 x 40 screen layer from row 4. Sprite3D's
// camera has a field of view of pi/2, so at depth z one unit is 32 / z
// pixels both ways (aspect 1.6 folded into y) and the centre is (32, 20).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layers/LayerEffectFixture.h"
#include "support/ImageFiles.h"
#include "support/ScenePools.h"
#include "support/TestSupport.h"

namespace {
constexpr uint32_t kRed = 0xFF0000;

// The covered pixels of a captured frame: those that are not black.
struct Covered {
  int left = 64, right = -1, top = 48, bottom = -1, count = 0;
};
Covered coveredIn(const PngImage& frame, uint32_t colour) {
  Covered c;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.at(x, y) == colour) {
        c.left = std::min(c.left, x), c.right = std::max(c.right, x);
        c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
        ++c.count;
      }
  return c;
}

Bytes redSquare(int side) {
  ColorTable colors{};
  colors[1] = kRed;
  return pcxFile(side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side, 1), colors);
}
}  // namespace

// A 32 x 32 picture at depth 160 has corners at +-16 units, +-3.2 pixels:
// x from 28.8 to 35.2 gives columns 29..34, Y from 16.8 to 23.2 rows 17..22
// (display rows 21..26). Scale 1.0001 and rotation 0.001 both leave the 2D
// blit for the quad; a Billboard32bpp at depth 80 shows the same picture
// twice as large: columns 26..37, rows 14..25.
TEST(SpriteQuadRun, TurnedScaledAndPlacedPicturesGoThroughTheQuad) {
  struct Case {
    const char* effect;
    Covered expected;
  } cases[] = {
      {"PutSprite32bpp s { source = square render = const 32 scale = const 1.0001 }", {29, 34, 21, 26, 36}},
      {"PutSprite32bpp s { source = square render = const 32 rotation = const 0.001 }", {29, 34, 21, 26, 36}},
      {"Billboard32bpp s { source = square position = const ( 0 , 0 , 80 ) }", {26, 37, 18, 29, 144}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    ScopedDemoDir dir;
    writeSmallConfig("NOSOUND\n");
    writeBytes("square.pcx", redSquare(32));
    writeFile("main.txt", std::string("create Layer32bpp square = square.pcx\n"
                                      "create FillColor32bpp black { }\n"
                                      "create ") +
                              c.effect + "\nplay black 0 10 0 1 0\nplay s 0 10 0 1 1\nwait 99999\n");
    RunResult run = runCapturingFrames(dir, 3);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const Covered got = coveredIn(readCapturedFrame(2), kRed);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.bottom, c.expected.bottom);
    EXPECT_EQ(got.count, c.expected.count);
  }
}

namespace {
// Displacement mode on a 16 x 16 screen whose pixel (x, y) is 1 + x + 16 y:
// a 256 x 256 table at scale 1/32 has corners at +-4 units; at depth 8 one
// unit is one pixel, so the quad covers columns 4..11 and rows 4..11.
class BillboardDisplacement : public LayerEffectFixture {
 protected:
  void SetUp() override {
    LayerEffectFixture::SetUp();
    std::vector<uint32_t> pixels(256);
    for (int i = 0; i < 256; ++i) pixels[i] = 1 + static_cast<uint32_t>(i);
    screen_ = &layer32("screen", 16, 16, pixels);
    window("screen_window", 0, 16, 0, 16);
  }
  std::vector<uint32_t> displaced(uint32_t texel) {
    layer32("table", 256, 256, {texel});
    run("Billboard32bpp b { source = table displacement = true position = const ( 0 , 0 , 8 ) scale = const 0.03125 }");
    return pixelsOf(*screen_);
  }
  Layer32bpp* screen_ = nullptr;
  ScopedScenePools pools_{8, 32, 8};
};
}  // namespace

TEST_F(BillboardDisplacement, ZeroKeepsThePicture) {
  std::vector<uint32_t> expected(256);
  for (int i = 0; i < 256; ++i) expected[i] = 1 + static_cast<uint32_t>(i);
  EXPECT_EQ(displaced(0), expected);
}

TEST_F(BillboardDisplacement, MinusOneFillsEachCoveredRowWithThePixelLeftOfIt) {
  std::vector<uint32_t> expected(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool covered = x >= 4 && x < 12 && y >= 4 && y < 12;
      expected[y * 16 + x] = 1 + static_cast<uint32_t>(y * 16 + (covered ? 3 : x));
    }
  EXPECT_EQ(displaced(0xFFFFFFFFu), expected);
}

TEST_F(BillboardDisplacement, TheTableMustBe256By256) {
  layer32("half", 256, 128);
  EXPECT_EQ(runError("Billboard32bpp b { source = half displacement = true }"),
            "Billboard32bpp: the offset table size must be 256*256");
}
