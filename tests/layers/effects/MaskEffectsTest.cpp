/*
 * Runs the alpha, mask and table-combining effects on layers of a few pixels and compares the
 * whole result with values worked out by hand. A test stores its layers and palettes under names,
 * runs a script block that refers to those names, then reads the pixels through the references it
 * got when storing them. Storing therefore comes before running. Much of the checking concerns
 * layers of unequal size, where processing has to end at the smallest one and the remaining pixels
 * keep their starting value.
 */
#include "layers/effects/MaskEffects.h"

#include <gtest/gtest.h>

#include "layers/LayerEffectFixture.h"

namespace {
class MaskEffectsTest : public LayerEffectFixture {};
}  // namespace

TEST_F(MaskEffectsTest, FillAlphachannelSetsOnlyTheAlphaBytes) {
  // An empty block shows the default alpha, 0x80. Out-of-range values are limited, 300 to 255 and
  // -4 to 0, instead of wrapping to a byte; the colour 0x123456 stays as it was.
  struct Case {
    std::string block;
    uint32_t expected;
  } cases[] = {{"", 0x80123456}, {"value = const 300", 0xFF123456}, {"value = const -4", 0x00123456}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const std::string name = "s" + std::to_string(n++);
    Layer32bpp& screen = layer32(name, 3, 2, {0x77123456});
    run("FillAlphachannel32bpp f" + name + " { screen = " + name + " " + c.block + " }");
    EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(6, c.expected));
  }
}

TEST_F(MaskEffectsTest, CopyAlphachannelReadsTheMapByIndexAndStopsAtItsEnd) {
  // Map entry i goes to pixel i, with no regard to rows. In the 3-wide layer entry 3 (value 4)
  // therefore lands on the first pixel of the second row, and the last two pixels keep alpha 0.
  layer8("map", 2, 2, std::vector<uint8_t>{1, 2, 3, 4});
  Layer32bpp& same = layer32("same", 2, 2, {0x00ABCDEF});
  Layer32bpp& larger = layer32("larger", 3, 2, {0x00ABCDEF});
  run("CopyAlphachannel32bpp a { screen = same alphamap = map }");
  run("CopyAlphachannel32bpp b { screen = larger alphamap = map }");
  EXPECT_EQ(pixelsOf(same), (std::vector<uint32_t>{0x01ABCDEF, 0x02ABCDEF, 0x03ABCDEF, 0x04ABCDEF}));
  EXPECT_EQ(pixelsOf(larger),
            (std::vector<uint32_t>{0x01ABCDEF, 0x02ABCDEF, 0x03ABCDEF, 0x04ABCDEF, 0x00ABCDEF, 0x00ABCDEF}));
}

TEST_F(MaskEffectsTest, MaskBySourceAlphaNeedsNoMap) {
  // Alpha 0 keeps, 255 copies, 128 blends at level 16.
  layer32("src", 3, 1, {0x00FFFFFF, 0xFF0000FF, 0x80FEFEFE});
  Layer32bpp& screen = layer32("s", 3, 1, {0x00000000});
  // Nothing is stored here under the name none, so the run succeeds only if neither name is needed
  // when both switches are off. Level 16 halves 0xFE to 0x7F and leaves alpha 0, while the copied
  // pixel keeps its 0xFF.
  run("MaskLayer32bpp m { screen = s source = src use_alphamap = false alphamap = none remapping = none }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x00000000, 0xFF0000FF, 0x007F7F7F}));
}

TEST_F(MaskEffectsTest, MaskCountIsTheSmallestLayer) {
  // The map gives 255 (copy) everywhere; each case blends only its first `count` pixels.
  struct Case {
    int sourcePixels;
    int mapPixels;
    bool useMap;
    int blended;
  } cases[] = {
      {2, 6, true, 2},  // source smaller than the screen
      {9, 6, true, 4},  // source larger: the screen's 4
      {9, 3, true, 3},  // the map is the smallest
      {2, 1, false, 2},  // no map: the map's size plays no part
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = std::to_string(n++);
    SCOPED_TRACE(id);
    // Alpha 0xFF makes the source copy fully without a map as well, so one expected colour serves
    // the map and no-map cases.
    layer32("src" + id, c.sourcePixels, 1, {0xFF112233});
    layer8("map" + id, c.mapPixels, 1, {255});
    Layer32bpp& screen = layer32("s" + id, 4, 1, {0});
    run("MaskLayer32bpp m" + id + " { screen = s" + id + " source = src" + id + " alphamap = map" + id +
        " use_alphamap = " + (c.useMap ? "true" : "false") + " }");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.pixels[i], i < c.blended ? 0xFF112233u : 0u) << i;
  }
}

TEST_F(MaskEffectsTest, AlphamapsBlendAndRemapThroughThePalettesBlueBytes) {
  Palette& inverse = palette("inverse");
  // Entry j has blue 255 - j and red and green 0, so a remap reading another colour byte would
  // turn the whole map to 0 and fail.
  for (int j = 0; j < 256; ++j) inverse.entries[j].set(0xFF000000u | static_cast<uint32_t>(255 - j));
  layer8("map", 3, 1, std::vector<uint8_t>{0, 255, 128});
  layer32("src", 3, 1, {0x00FEFEFE});
  Layer32bpp& plain = layer32("plain", 3, 1, {0});
  Layer32bpp& remapped = layer32("remapped", 3, 1, {0});
  Layer32bpp& colored = layer32("colored", 3, 1, {0x00123456});
  Layer32bpp& coloredRemapped = layer32("coloredRemapped", 3, 1, {0x00123456});
  run("MaskLayer32bpp a { screen = plain source = src alphamap = map }");
  run("MaskLayer32bpp b { screen = remapped source = src alphamap = map remap_alphamap = true remapping = inverse }");
  run("ColorMaskLayer32bpp c { screen = colored alphamap = map color = const ( 255 , 0 , 16 ) }");
  run("ColorMaskLayer32bpp d { screen = coloredRemapped alphamap = map color = const ( 255 , 0 , 16 ) "
      "remap_alphamap = true remapping = inverse }");
  EXPECT_EQ(pixelsOf(plain), (std::vector<uint32_t>{0, 0x00FEFEFE, 0x007F7F7F}));
  EXPECT_EQ(pixelsOf(remapped), (std::vector<uint32_t>{0x00FEFEFE, 0, 0x007F7F7F}));  // 255 - 128 = 127: level 16 too
  // At map value 128 the two colours are averaged per channel and truncated: red (18 + 255) / 2 =
  // 136 = 0x88, green 52 / 2 = 0x1A, blue (86 + 16) / 2 = 0x33.
  EXPECT_EQ(pixelsOf(colored), (std::vector<uint32_t>{0x00123456, 0x00FF0010, 0x00881A33}));
  EXPECT_EQ(pixelsOf(coloredRemapped), (std::vector<uint32_t>{0x00FF0010, 0x00123456, 0x00881A33}));
}

TEST_F(MaskEffectsTest, ColorMaskStopsAtTheMapsEnd) {
  layer8("map", 2, 1, {255});
  Layer32bpp& screen = layer32("s", 3, 1, {7});
  run("ColorMaskLayer32bpp c { screen = s alphamap = map color = const ( 1 , 2 , 3 ) }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x00010203, 0x00010203, 7}));
}

TEST_F(MaskEffectsTest, CombineLooksUpSourceByLightAndStaysInsideEveryLayer) {
  std::vector<uint32_t> grey(65536);
  // Column x holds grey x in each row, so the result depends on source1 alone. Were the two
  // indexes swapped, the first pixel would show the light value 9 as 0x090909 instead of 0.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) grey[y * 256 + x] = static_cast<uint32_t>(x) * 65793u;
  layer32("grey", 256, 256, grey);
  layer8("picture", 4, 1, std::vector<uint8_t>{0, 1, 128, 255});
  layer8("light", 4, 1, std::vector<uint8_t>{9, 200, 0, 255});
  layer8("shortLight", 2, 1, std::vector<uint8_t>{3, 3});
  Layer32bpp& screen = layer32("s", 4, 1, {0xDEADBEEF});
  Layer32bpp& small = layer32("small", 3, 1, {0xDEADBEEF});
  Layer32bpp& cut = layer32("cut", 4, 1, {0xDEADBEEF});
  run("CombineLayer32bpp a { screen = s source1 = picture source2 = light lut = grey }");
  run("CombineLayer32bpp b { screen = small source1 = picture source2 = light lut = grey }");
  run("CombineLayer32bpp c { screen = cut source1 = picture source2 = shortLight lut = grey }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0, 0x010101, 0x808080, 0xFFFFFF}));
  EXPECT_EQ(pixelsOf(small), (std::vector<uint32_t>{0, 0x010101, 0x808080}));
  // The two-pixel light layer ends the run early, so the last two pixels keep their fill.
  EXPECT_EQ(pixelsOf(cut), (std::vector<uint32_t>{0, 0x010101, 0xDEADBEEF, 0xDEADBEEF}));
}

TEST_F(MaskEffectsTest, CombineTableMustBe256By256) {
  layer32("narrow", 256, 255);
  layer8("picture", 4, 1);
  Layer32bpp& screen = layer32("s", 4, 1, {5});
  // One row short of 256 is enough for refusal, and the screen still holds 5 afterwards. The
  // message is compared whole, spelling included.
  EXPECT_EQ(runError("CombineLayer32bpp c { screen = s source1 = picture source2 = picture lut = narrow }"),
            "wrong Layer dimensions when aquiring narrow");
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(4, 5));
}
