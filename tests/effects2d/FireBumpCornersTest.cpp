/*
 * Runs the fire, bump lightmap and rounded corner effects on small layers and compares the pixels
 * with values worked out by hand, then compares the fast fire and bump loops with their references
 * on random input. Layers are created before the effects that name them, since scripts find their
 * layers by symbol in the fixture's repository. The pixel path is shared state, so tests that
 * choose one set it before running an effect, and teardown resets it. The last test needs no
 * layers: it checks the documentation text of these effects and of three map effects.
 */
#include "effects2d/FireBumpCorners.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/EffectAllocator.h"
#include "effects2d/WarperEffects.h"
#include "layers/LayerEffectFixture.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {
class FireBumpCornersTest : public LayerEffectFixture {
 protected:
  // The override has to call the base teardown itself, or the fixture's own cleanup would be
  // skipped.
  void TearDown() override {
    resetPixelPathForTests();
    LayerEffectFixture::TearDown();
  }
  template <class E>
  E& effect(const std::string& name) {
    // The reference form of dynamic_cast throws std::bad_cast when the name belongs to another
    // effect type, so a mix-up fails the test instead of reading a wrong object.
    return dynamic_cast<E&>(repository().aquire<Modifier>(name));
  }
  static std::vector<uint8_t> row(const Layer8bpp& layer, int y) {
    return {layer.pixels + y * layer.width, layer.pixels + (y + 1) * layer.width};
  }
};
using Row = std::vector<uint8_t>;
}  // namespace

TEST_F(FireBumpCornersTest, FlameSeedsTheBottomAndOneApplyRaisesItTwoRows) {
  // Seeds 997 and 997^2 mod 65536 = 10969 give (s * 153) >> 16 = 2 and 25.
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    // Layer and effect names carry the path number, so the second path gets a black layer and an
    // effect whose seed has not advanced.
    Layer8bpp& fire = layer8("fire" + std::to_string(static_cast<int>(path)), 8, 10, {0});
    run("QuenbyFire8bpp f" + std::to_string(static_cast<int>(path)) + " { screen = " +
        "fire" + std::to_string(static_cast<int>(path)) + " flame = true }");
    // One seed covers a block of four columns, so eight columns take two draws.
    const Row seeds = {2, 2, 2, 2, 25, 25, 25, 25};
    for (int y = 7; y <= 9; ++y) EXPECT_EQ(row(fire, y), seeds) << "row " << y;
    // Rows 3 and 4 from rows 5 (black) and 7: v = a >> 2, cooled; (v + a) >> 1.
    EXPECT_EQ(row(fire, 3), (Row{0, 0, 0, 0, 5, 5, 5, 5}));
    // Rows are worked out from the top down, so row 5 is still black here. For the seed 25, row 3
    // is 25 >> 2 = 6, cooled to 5, and row 4 is (5 + 25) >> 1 = 15.
    EXPECT_EQ(row(fire, 4), (Row{1, 1, 1, 1, 15, 15, 15, 15}));
    // Rows 5 and 6 from rows 7 (its neighbours in memory order: row 6's last
    // seed left of column 0, row 8's first right of column 7) and 9.
    EXPECT_EQ(row(fire, 5), (Row{6, 1, 1, 6, 18, 24, 24, 18}));
    // Column 0 of row 5 sums 25 + 2 + 2 + 2 = 31, and 31 >> 2 = 7 cools to 6. Row 6 then averages
    // that with the seed of row 9: (6 + 2) >> 1 = 4, and in column 4 (18 + 25) >> 1 = 21.
    EXPECT_EQ(row(fire, 6), (Row{4, 1, 1, 4, 21, 24, 24, 21}));
    // The rows these are computed from were still black when their turn came, so one pass carries
    // the fire no higher than row 3.
    for (int y = 0; y <= 2; ++y) EXPECT_EQ(row(fire, y), Row(8, 0)) << "row " << y;
    // The seed is multiplied by 997 modulo 65536 for each block, so after two blocks it rests at
    // the second value.
    EXPECT_EQ(effect<QuenbyFire8bpp>("f" + std::to_string(static_cast<int>(path))).state()->seed, 10969);
  }
}

TEST_F(FireBumpCornersTest, SeedsStayAtMost152AndNoDotsOnlySpreads) {
  Layer8bpp& fire = layer8("fire", 64, 8, {0});
  create("QuenbyFire8bpp f { screen = fire flame = true }");
  auto& f = effect<QuenbyFire8bpp>("f");
  for (int i = 0; i < 300; ++i) f.execute(0.0f);
  int brightest = 0;
  for (uint8_t b : bytesOf(fire)) brightest = std::max<int>(brightest, b);
  // The largest 16-bit seed gives (65535 * 153) >> 16 = 152, and averaging or cooling cannot raise
  // a value above its inputs.
  EXPECT_LE(brightest, 152);
  // The lower bound makes sure the check above is not met by a fire that stays dark.
  EXPECT_GT(brightest, 100);
  // All ones: (1 + 1 + 1 + 1) >> 2 = 1 is not cooled, so nothing changes.
  Layer8bpp& ones = layer8("ones", 9, 12, {1});
  // With no dots and flame left at false, only the spreading pass acts. The averaged rows hold as
  // well: (1 + 1) >> 1 = 1.
  run("QuenbyFire8bpp g { screen = ones nbr_dots = const 0 }");
  EXPECT_EQ(bytesOf(ones), std::vector<uint8_t>(108, 1));
}

TEST_F(FireBumpCornersTest, OddSizesStayInTheirLayer) {
  // A width that is not a multiple of 4, dots reaching the last row, and
  // layers too small for dots or for any pass.
  for (const auto& [w, h] : {std::pair{6, 8}, std::pair{5, 5}, std::pair{3, 9}, std::pair{9, 3}, std::pair{1, 1}}) {
    const std::string name = "l" + std::to_string(w) + "x" + std::to_string(h);
    Layer8bpp& layer = layer8(name, w, h, {0});
    // Both effects share one layer and run in turn, so dots, flame and spreading all meet the same
    // odd size.
    create("QuenbyFire8bpp f" + name + " { screen = " + name + " nbr_dots = const 500 }");
    create("QuenbyFire8bpp g" + name + " { screen = " + name + " flame = true }");
    for (int i = 0; i < 5; ++i) {
      effect<QuenbyFire8bpp>("f" + name).execute(0.0f);
      effect<QuenbyFire8bpp>("g" + name).execute(0.0f);
    }
    // Layers with a side under 4 only have to run without an error; no lit pixel is expected of
    // them.
    if (w < 4 || h < 4) continue;
    int lit = 0;
    for (uint8_t b : bytesOf(layer)) lit += b != 0;
    EXPECT_GT(lit, 0) << name;
  }
  // Flame on 6 columns: two blocks, the second cut after column 5.
  Layer8bpp& six = layer8("six", 6, 4, {0});
  run("QuenbyFire8bpp s { screen = six flame = true }");
  // The bottom row is compared because spreading leaves it as seeded.
  EXPECT_EQ(row(six, 3), (Row{2, 2, 2, 2, 25, 25}));
}

TEST_F(FireBumpCornersTest, TheFireKeepsItsLayer) {
  layer8("fire", 8, 8, {0});
  create("QuenbyFire8bpp f { screen = fire }");
  // Only the fact of an error is checked here, not its text: a layer cannot be destroyed while the
  // effect holds it.
  EXPECT_NE(errorOf([&] { repository().destroy("fire"); }), "(no error)");
  layer8("wide", 9, 8, {0});
  // The change itself is accepted; the size is compared with the creation size of 8 x 8 when the
  // next frame acquires the layer.
  repository().modify(script("f { screen = wide }"));
  EXPECT_EQ(errorOf([&] { effect<QuenbyFire8bpp>("f").execute(0.0f); }), "wrong Layer dimensions when aquiring wide");
}

TEST_F(FireBumpCornersTest, SpreadFastPathMatchesReference) {
  for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
    CaseRandom random(caseNo);
    const int w = 1 + random.below(70), h = 1 + random.below(24);
    std::vector<uint8_t> bytes = random.bytes(static_cast<size_t>(w) * h), copy = bytes;
    // Each FireState works directly on the vector it is given, so comparing the vectors afterwards
    // compares the results.
    FireState fast(bytes.data(), w, h), reference(copy.data(), w, h);
    fast.spread();
    reference.spreadReference();
    ASSERT_EQ(bytes, copy) << "case " << caseNo << " " << w << "x" << h;
  }
}

TEST_F(FireBumpCornersTest, FlatBumpShowsTheLightmapAroundTheLight) {
  const int W = 300, H = 280;
  std::vector<uint8_t> light(65536);
  // Values run from 1 to 251 and so are never 0, the value expected outside the light. Since 251
  // does not divide 256, each row starts 5 steps further on, and swapped row and column indices
  // would show.
  for (size_t i = 0; i < light.size(); ++i) light[i] = static_cast<uint8_t>(1 + i % 251);
  layer8("lightmap", 256, 256, light);
  // A flat bump map has no slope, so the lookup depends only on the distance to the light.
  layer8("bump", W, H, {50});
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    // The 0xEE fill tells pixels that were never written from those written as 0.
    Layer8bpp& screen = layer8("screen" + std::to_string(static_cast<int>(path)), W, H, {0xEE});
    run("BumpLightmap8bpp b" + std::to_string(static_cast<int>(path)) + " { screen = " + "screen" +
        std::to_string(static_cast<int>(path)) + " bumpmap = bump lightmap = lightmap }");
    auto px = [&](int x, int y) { return screen.pixels[y * W + x]; };
    const int lx = 150, ly = 140;  // position (0, 0): the centre
    // The horizontal offset picks the lightmap row and the vertical one its column: light[(128 + x
    // - lx) * 256 + 128 + y - ly]. Offsets from -128 to 127 stay in the map; one step beyond gives
    // 0.
    EXPECT_EQ(px(lx, ly), light[128 * 256 + 128]);
    EXPECT_EQ(px(lx - 128, ly), light[0 * 256 + 128]);
    EXPECT_EQ(px(lx - 129, ly), 0);
    EXPECT_EQ(px(lx + 127, ly), light[255 * 256 + 128]);
    EXPECT_EQ(px(lx + 128, ly), 0);
    EXPECT_EQ(px(lx, ly - 128), light[128 * 256 + 0]);
    EXPECT_EQ(px(lx, ly - 129), 0);
    // Unequal offsets separate the two axes: 128 + 3 = row 131 and 128 + 127 = column 255.
    EXPECT_EQ(px(lx + 3, ly + 127), light[131 * 256 + 255]);
    EXPECT_EQ(px(lx, ly + 128), 0);
    EXPECT_EQ(px(0, ly), 0xEE);  // the border is not written
    EXPECT_EQ(px(lx, H - 1), 0xEE);
  }
}

TEST_F(FireBumpCornersTest, BumpReadsOnlyWhatItsLayersHold) {
  layer8("lightmap", 256, 256, {9});
  layer8("short", 40, 5, {3});  // three interior rows of a 40-wide walk
  Layer8bpp& screen = layer8("screen", 40, 30, {0xEE});
  run("BumpLightmap8bpp b { screen = screen bumpmap = short lightmap = lightmap }");
  // The bump map has five rows, so only its interior rows 1 to 3 are lit. Further down the screen
  // keeps its fill, as there is no bump data to read.
  for (int y = 0; y < 30; ++y) EXPECT_EQ(screen.pixels[y * 40 + 20], y >= 1 && y <= 3 ? 9 : 0xEE) << y;
  // One column short of 256 is refused, because lookups step through the map in rows of 256.
  layer8("lut", 255, 256, {9});
  EXPECT_EQ(runError("BumpLightmap8bpp c { screen = screen bumpmap = short lightmap = lut }"),
            "wrong Layer dimensions when aquiring lut");
}

TEST_F(FireBumpCornersTest, BumpFastPathMatchesReference) {
  for (uint32_t caseNo = 1; caseNo <= 200; ++caseNo) {
    CaseRandom random(caseNo);
    const int w = 1 + random.below(300), rows = 1 + random.below(40);
    const std::vector<uint8_t> bump = random.bytes(static_cast<size_t>(w) * rows), light = random.bytes(65536);
    std::vector<uint8_t> fast(bump.size(), 0xEE), reference(fast);
    // The light lies anywhere from -150 to 449 across and -150 to 249 down, so it is often outside
    // the picture and its square is cut on any side.
    const int lx = random.below(600) - 150, ly = random.below(400) - 150;
    bumpLight(fast.data(), bump.data(), light.data(), w, rows, lx, ly);
    bumpLightReference(reference.data(), bump.data(), light.data(), w, rows, lx, ly);
    ASSERT_EQ(fast, reference) << "case " << caseNo;
  }
}

TEST_F(FireBumpCornersTest, CornersAreMirroredAndAntialiased) {
  Layer32bpp& screen = layer32("screen", 320, 200, {0});
  // Red replaces the default black, which could not be seen on this black screen.
  run("Corners32bpp c { color = const ( 255 , 0 , 0 ) }");
  // Counts the changed pixels in a box 17 wide and 16 high. The right boxes start at 320 - 17 =
  // 303 and the lower ones at 200 - 16 = 184.
  auto changed = [&](int x0, int y0) {
    int n = 0;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + 17; ++x) n += at(screen, x, y) != 0;
    return n;
  };
  const int topLeft = changed(0, 0);
  EXPECT_GT(topLeft, 0);
  EXPECT_EQ(changed(303, 0), topLeft);
  EXPECT_EQ(changed(0, 184), topLeft);
  EXPECT_EQ(changed(303, 184), topLeft);
  // Equal counts could hide a shifted or unmirrored shape, so the top left corner is also compared
  // pixel by pixel with its mirror images.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 17; ++x) {
      EXPECT_EQ(at(screen, 319 - x, y), at(screen, x, y));
      EXPECT_EQ(at(screen, x, 199 - y), at(screen, x, y));
    }
  EXPECT_EQ(at(screen, 0, 0), 0x00FF0000u);  // 22.6 from the centre (16, 16): wholly outside
  // (0, 15) is sqrt(257) = 16.031 away: weight 0.969 of black, 0.031 of red: trunc(7.96) = 7.
  EXPECT_EQ(at(screen, 0, 15), 0x00070000u);
  EXPECT_EQ(at(screen, 1, 15), 0u);  // inside the circle
  EXPECT_EQ(at(screen, 160, 0), 0u);
  EXPECT_EQ(at(screen, 17, 0), 0u);
}

TEST_F(FireBumpCornersTest, CornersSizesAndColour) {
  Layer32bpp& screen = layer32("screen", 20, 20, {0x00123456u});
  // A radius of 0 or less is accepted and draws nothing, whereas one above 64 is an error.
  run("Corners32bpp zero { radius = const 0 }");
  run("Corners32bpp negative { radius = const -5 }");
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(400, 0x00123456u));
  EXPECT_EQ(runError("Corners32bpp big { radius = const 65 }"), "Corners32bpp: radius out of range (0 to 64) : 65");
  // A radius equal to the screen's side is refused, and one pixel less still fits.
  EXPECT_EQ(runError("Corners32bpp wide { radius = const 20 }"), "wrong Layer dimensions when aquiring screen");
  EXPECT_EQ(runError("Corners32bpp fits { radius = const 19 }"), "(no error)");
  create("Vector3 colour = linear [ ( 300 , -5 , 20 ) , ( 0 , 0 , 0 ) , 1 ]");
  create("Corners32bpp c { color = colour radius = const 4 }");
  // The colour is taken at creation, without a frame having run, and each channel is clamped to 0
  // to 255: 300 becomes FF, -5 becomes 00 and 20 is 14 in hexadecimal.
  EXPECT_EQ(effect<Corners32bpp>("c").mask()->color, 0x00FF0014u);
}

TEST_F(FireBumpCornersTest, ManualEntries) {
  struct Entry {
    // A plain function pointer lets one table hold the documentation function of each effect type
    // without creating an effect.
    void (*document)(std::ostream&);
    const char* text;
  };
  const Entry entries[] = {
      {&documentEffect<Rotozoom32bpp>,
       "Effect: this one is fully customizable\n  parameters :\n"
       "\n  - angle : Mover<float> or constant value\n    default value = 0, range = [-9999,9999]\n"
       "\n  - center : Mover<Vector2> or constant value\n    default value = (0,0), range = [(-9999,-9999),(9999,9999)]\n"
       "\n  - map : symbol of a Layer32bpp Resource\n    default symbol = default_layer_symbol\n"
       "\n  - screen : symbol of a Layer32bpp Resource\n    default symbol = screen\n"
       "\n  - zoom : Mover<float> or constant value\n    default value = 500, range = [-9999,9999]\n\n"},
      {&documentEffect<Disto32bpp>,
       "Effect: dynamic distortion filter\n  parameters :\n"
       "\n  - compute_light : indicate if the light_buffer must be computed\n    default boolean = false\n"
       "\n  - high_quality : initializer : use 8x8 blocks instead of 16x16\n    default boolean = false\n"
       "\n  - light_buffer : symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n"
       "\n  - map : symbol of a Layer32bpp Resource\n    default symbol = default_layer_symbol\n"
       "\n  - screen : symbol of a Layer32bpp Resource\n    default symbol = screen\n"
       "\n  - type : initializer : warper|strell|twirl|freeTunnel|freePlanes|freeSphericalTunnel|freeRosace|freeWarpedFloor\n"
       "    default string = void\n\n"},
      {&documentEffect<Disto8bpp>,
       "Effect: dynamic distortion filter\n  parameters :\n"
       "\n  - compute_light : indicate if the light_buffer must be computed\n    default boolean = false\n"
       "\n  - high_quality : initializer : use 8x8 blocks instead of 16x16\n    default boolean = false\n"
       "\n  - light_buffer : symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n"
       "\n  - map : symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n"
       "\n  - screen : symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n"
       "\n  - type : initializer : warper|strell|twirl|freeTunnel|freePlanes|freeSphericalTunnel|freeRosace|freeWarpedFloor\n"
       "    default string = void\n\n"},
      {&documentEffect<QuenbyFire8bpp>,
       "Effect: with thanks to the coders whose old fire routine this one follows\n  parameters :\n"
       "\n  - flame : boolean value\n    default boolean = false\n"
       "\n  - nbr_dots : Mover<int> or constant value\n    default value = 8, range = [-9999,9999]\n"
       "\n  - screen : symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n\n"},
      {&documentEffect<BumpLightmap8bpp>,
       "Effect: good old 2d bump mapping effect\n  parameters :\n"
       "\n  - bumpmap : symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n"
       "\n  - lightmap : symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n"
       "\n  - position : Mover<Vector2> or constant value\n    default value = (0,0), range = [(-9999,-9999),(9999,9999)]\n"
       "\n  - screen : symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n\n"},
      {&documentEffect<Corners32bpp>,
       "Effect: nice rounded corners :o)\n  parameters :\n"
       "\n  - color : initializer : Mover<Vector3> or constant value\n    default value = (0,0,0), range = [(0,0,0),(255,255,255)]\n"
       "\n  - radius : initializer : Mover<int> or constant value\n    default value = 16, range = [-9999,9999]\n"
       "\n  - screen : initializer : symbol of a Layer32bpp Resource\n    default symbol = screen\n\n"},
  };
  for (const Entry& e : entries) {
    // A fresh stream for each entry keeps the texts apart, since the comparison below is for the
    // whole output and not a search within it.
    std::ostringstream out;
    e.document(out);
    EXPECT_EQ(out.str(), e.text);
  }
}
