// FogZbuffer32bpp and Zbuffer2Alphamap through scripts: the fog colour word,
// the pairing of pixels with depth words, smaller depth buffers and fetches
// that fail before anything is written.
#include "engine3d/DepthBufferEffects.h"

#include <vector>

#include "layers/LayerEffectFixture.h"

namespace {
class DepthBufferEffectsTest : public LayerEffectFixture {
 protected:
  void SetUp() override {
    LayerEffectFixture::SetUp();
    // Scripts below name src as their source, so it must exist or the fetch fails.
    layer32("src", 1, 1);
  }
  // Words go in by index; entries beyond them keep what create left, and more than w * h words
  // would run past the buffer.
  Zbuffer& zbuffer(const std::string& name, int w, int h, const std::vector<uint32_t>& words) {
    create("Zbuffer " + name + " = " + std::to_string(w) + " " + std::to_string(h));
    Zbuffer& z = repository().aquire<Zbuffer>(name);
    for (size_t i = 0; i < words.size(); ++i) z.depth.pixels[i] = words[i];
    return z;
  }
  ScopedLayerManager layers_;
};
}  // namespace

TEST_F(DepthBufferEffectsTest, FogColourIsClampedAndTruncated) {
  Layer32bpp& screen = layer32("screen", 3, 1, {0x00123456u});
  // 0xF800 is one 32nd short of 0x10000, so each channel loses a 32nd of itself and gains a 32nd
  // of the fog's, both truncated.
  zbuffer("zbuffer", 3, 1, {0, 0x00010000u, 0x0000F800u});
  run("FogZbuffer32bpp fog { source = src color = const ( 300 , -5 , 128.7 ) }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x00FF0080u, 0x00123456u, 0x00193358u}));  // j = 31: red 0x12 + 7, green 0x34 - 1, blue 0x56 - 2 + 4
}

TEST_F(DepthBufferEffectsTest, ASmallerZbufferLimitsTheFog) {
  Layer32bpp& screen = layer32("screen", 4, 2, {0x00000001u});
  zbuffer("depth", 2, 3, {});  // 6 words, all 0: full fog where read
  run("FogZbuffer32bpp fog { source = src zbuffer = depth color = const ( 0 , 0 , 255 ) }");
  // Pixels and depth words pair by index, not by x and y: six words cover the first row and two
  // pixels of the second.
  const std::vector<uint32_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1};
  EXPECT_EQ(pixelsOf(screen), expected);
}

TEST_F(DepthBufferEffectsTest, AlphamapFollowsTheDepths) {
  Layer8bpp& alphas = layer8("map", 3, 3, {7});
  // Expected alpha is depth / 4096, truncated: 4095 gives 0, and 1048576 gives 256, held to 255.
  // The top byte 0x7F does not count, so the last word gives 8192 / 4096 = 2.
  zbuffer("zbuffer", 2, 2, {1048576, 4096, 4095, 0x7F000000u + 8192});
  run("Zbuffer2Alphamap a { alphamap = map }");
  EXPECT_EQ(bytesOf(alphas), (std::vector<uint8_t>{255, 1, 0, 2, 7, 7, 7, 7, 7}));
}

TEST_F(DepthBufferEffectsTest, FailedFetchesWriteNothing) {
  Layer32bpp& screen = layer32("screen", 2, 1, {5});
  layer32("notz", 2, 1);
  layer8("map", 2, 1, {9});
  EXPECT_EQ(runError("FogZbuffer32bpp f1 { source = src }"), "Repository::aquire: resource not found : zbuffer");
  // The missing source is reported although notz also has the wrong type, so the source is fetched
  // before the depth buffer.
  EXPECT_EQ(runError("FogZbuffer32bpp f2 { zbuffer = notz }"), "Repository::aquire: resource not found : default_layer_symbol");
  EXPECT_EQ(runError("FogZbuffer32bpp f3 { source = src zbuffer = notz }"),
            "Repository::aquire: type missmatch: notz is of type Layer32bpp, expected type was Zbuffer");
  EXPECT_EQ(runError("Zbuffer2Alphamap a { alphamap = map }"), "Repository::aquire: resource not found : zbuffer");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{5, 5}));
  EXPECT_EQ(bytesOf(repository().aquire<Layer8bpp>("map")), (std::vector<uint8_t>{9, 9}));
}
