// Lens flares through scripts: the frame geometry of the film, the element
// places and scales, the visible defaults and the creation errors.
#include "engine3d/effects/LensFlare.h"

#include <vector>

#include "layers/LayerEffectFixture.h"

namespace {
class LensFlareTest : public LayerEffectFixture {
 protected:
  void SetUp() override {
    LayerEffectFixture::SetUp();
    resetLensFlareTableForTests();
    layer32("screen", 16, 16, {0});
    window("screen_window", 0, 16, 0, 16);
    Palette& colours = palette("pal");
    for (int i = 0; i < Palette::kEntryCount; ++i) colours.entries[i] = Color32(0, 0, 0);
    colours.entries[1] = Color32(16, 0, 0);
    colours.entries[2] = Color32(0, 32, 0);
    colours.entries[3] = Color32(0, 0, 48);
    colours.entries[4] = Color32(64, 64, 64);
    create("Zbuffer zbuffer = 16 16");
  }
  // A film whose frame k (frames of `frameRows` rows) is all index k + 1.
  void film(int width, int height, int frameRows) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) bytes[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(y / frameRows + 1);
    layer8("film", width, height, bytes);
  }
  Lensflare32bpp& flare(const std::string& block) {
    return dynamic_cast<Lensflare32bpp&>(repository().aquire<Modifier>(create("Lensflare32bpp f { film = film palette = pal " + block + " }")));
  }
  // The 16 x 16 screen with `color` on the block of columns and rows [from, to) and 0 elsewhere.
  static std::vector<uint32_t> square(int from, int to, uint32_t color) {
    std::vector<uint32_t> pixels(256, 0);
    for (int y = from; y < to; ++y)
      for (int x = from; x < to; ++x) pixels[static_cast<size_t>(y) * 16 + x] = color;
    return pixels;
  }
  ScopedLayerManager layers_{16};
};
}  // namespace

TEST_F(LensFlareTest, FramesAreStackedFromTheTop) {
  film(4, 16, 4);
  LensFlare* four = flare("nbr_frames = const 4").flare();
  EXPECT_EQ(four->frameWidth, 4);
  EXPECT_EQ(four->frameHeight, 4);
  four->count = 1;
  four->frames[0] = 2;  // rows 8..11: index 3
  four->draw(repository().aquire<Layer32bpp>("screen"), repository().aquire<Window>("screen_window"));
  EXPECT_EQ(pixelsOf(repository().aquire<Layer32bpp>("screen")), square(6, 10, 0x00000030u));
}

TEST_F(LensFlareTest, MoreFramesThanRowsGiveFramesOfHeightZero) {
  film(4, 16, 4);
  LensFlare* flat = flare("nbr_frames = const 17").flare();
  EXPECT_EQ(flat->frameHeight, 0);
  repository().aquire<Modifier>("f").execute(0.0f);
  EXPECT_EQ(pixelsOf(repository().aquire<Layer32bpp>("screen")), square(0, 0, 0));
}

TEST_F(LensFlareTest, TheDefaultFlareAddsItsFramesAtThePoint) {
  film(4, 8, 4);  // two frames: elements 0 and 1 are drawn, 2 to 5 name frames the film lacks
  flare("nbr_frames = const 2");
  repository().aquire<Modifier>("f").execute(0.0f);
  // Both frames centred on the middle at scale 1, added: red 16 plus green 32.
  EXPECT_EQ(pixelsOf(repository().aquire<Layer32bpp>("screen")), square(6, 10, 0x00102000u));
}

TEST_F(LensFlareTest, AnElementOfScaleZeroDrawsNothing) {
  film(4, 8, 4);
  flare("nbr_frames = const 2 position = const ( 0 , 0 , 4 )");  // element 1: 1 + (-0.25) * 4 = 0
  repository().aquire<Modifier>("f").execute(0.0f);
  EXPECT_EQ(pixelsOf(repository().aquire<Layer32bpp>("screen")), square(6, 10, 0x00100000u));
}

TEST_F(LensFlareTest, ElementsLieAlongTheLineThroughTheCentre) {
  film(4, 8, 4);
  LensFlare* line = flare("nbr_frames = const 2 position = const ( 0.5 , 0.5 , 0 )").flare();
  line->count = 2;
  line->frames = {1, 0, 0, 0, 0, 0};  // element 0 (axis 0) frame 1 at the centre, element 1 frame 0
  repository().aquire<Modifier>("f").execute(0.0f);
  // Element 1 at axis -0.25: the point (-0.125, -0.125), ceil(0.875 * 8 - 2) = 5.
  std::vector<uint32_t> expected = square(6, 10, 0x00002000u);
  for (int y = 5; y < 9; ++y)
    for (int x = 5; x < 9; ++x) expected[static_cast<size_t>(y) * 16 + x] += 0x00100000u;
  EXPECT_EQ(pixelsOf(repository().aquire<Layer32bpp>("screen")), expected);
}

TEST_F(LensFlareTest, CreationAndExecutionErrors) {
  film(4, 8, 4);
  EXPECT_EQ(errorOf([&] { create("Lensflare32bpp bad { film = film palette = pal nbr_frames = const 0 }"); }),
            "Lensflare32bpp : nbr_frames must be 1 or more : 0");
  EXPECT_EQ(errorOf([&] { create("Lensflare32bpp nopal { film = film }"); }),
            "Repository::aquire: resource not found : default_symbol");
  repository().destroy("zbuffer");
  flare("nbr_frames = const 2");
  EXPECT_EQ(errorOf([] { repository().aquire<Modifier>("f").execute(0.0f); }),
            "Repository::aquire: resource not found : zbuffer");
}
