/*
 * Drives the warper effects the way a script does: named layers go into the repository, a script
 * block creates the effect, execute draws it, and the target is read back. The warper is chosen
 * when the effect is created, so its class, block size and grid are inspected as well. Targets
 * whose pixels are compared start with a marker value that no map supplies, which makes pixels
 * outside the whole blocks recognisable. Layers are found by name, so a layer must exist before
 * the effect that uses it is executed.
 */
#include "effects2d/WarperEffects.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/EffectAllocator.h"
#include "layers/LayerEffectFixture.h"

namespace {
class WarperEffectsTest : public LayerEffectFixture {
 protected:
  // A 256 x 256 map whose texel (column, row) holds row << 8 | column.
  Layer32bpp& indexMap(const std::string& name) {
    std::vector<uint32_t> texels(65536);
    // The index i equals row * 256 + column, so a drawn pixel names the texel it came from: 0x0205
    // is column 5, row 2.
    for (uint32_t i = 0; i < 65536; ++i) texels[i] = i;
    return layer32(name, 256, 256, texels);
  }
  template <class E>
  E& effect(const std::string& name) {
    // Casting to a reference throws std::bad_cast when the name belongs to another effect class,
    // so no null check is needed by the callers.
    return dynamic_cast<E&>(repository().aquire<Modifier>(name));
  }
};
}  // namespace

TEST_F(WarperEffectsTest, DistoWithAnEmptyBlockIsVoidAndDrawsNothing) {
  Layer32bpp& screen = layer32("screen", 16, 16, {0x12345678u});
  indexMap("map");
  create("Disto32bpp d { }");
  auto& d = effect<Disto32bpp>("d");
  EXPECT_EQ(d.warper(), nullptr);
  EXPECT_EQ(dynamic_cast<StringParameter&>(d.aquire("type")).value, "void");
  // With no warper, execute has to leave the screen alone. The map's values stop at 0xFFFF, so a
  // drawn pixel could not pass for 0x12345678.
  d.execute(1.0f);
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(256, 0x12345678u));
  create("Disto32bpp e { type = \"Warper\" map = map }");  // case counts: no kind
  EXPECT_EQ(effect<Disto32bpp>("e").warper(), nullptr);
}

TEST_F(WarperEffectsTest, HighQualityPicksSixteenPixelBlocksAndTypeTheKind) {
  layer32("screen", 64, 48);
  struct Case {
    const char* block;
    int size;
  };
  // The empty block covers the default, which must equal high_quality = false: 64 / 8 gives 8
  // columns, 64 / 16 gives 4.
  for (const Case c : {Case{"high_quality = true", 16}, Case{"high_quality = false", 8}, Case{"", 8}}) {
    const std::string name = create(std::string("Disto32bpp d { type = \"freeTunnel\" ") + c.block + " }");
    const Warper* w = effect<Disto32bpp>(name).warper();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->block, c.size);
    EXPECT_EQ(w->cols, 64 / c.size);
    ASSERT_NE(dynamic_cast<const FreeWarper*>(w), nullptr);
    EXPECT_EQ(dynamic_cast<const FreeWarper*>(w)->kind, 0);
    // Clears the way for the next case, which creates d again. w came from this effect and is not
    // used past this point.
    repository().destroy(name);
  }
  // The order matters: from index 3 on, the position minus 3 is the expected kind, so freeTunnel
  // is 0 and freeWarpedFloor is 4.
  const char* kinds[] = {"warper", "strell", "twirl", "freeTunnel", "freePlanes", "freeSphericalTunnel", "freeRosace",
                         "freeWarpedFloor"};
  for (int i = 0; i < 8; ++i) {
    auto w = makeDistoWarper(kinds[i], 64, 48, 8);
    ASSERT_NE(w, nullptr) << kinds[i];
    if (i >= 3) {
      EXPECT_EQ(dynamic_cast<FreeWarper&>(*w).kind, i - 3);
    }
  }
  EXPECT_NE(dynamic_cast<ClassicWarper*>(makeDistoWarper("warper", 64, 48, 8).get()), nullptr);
  EXPECT_NE(dynamic_cast<StrellWarper*>(makeDistoWarper("strell", 64, 48, 8).get()), nullptr);
  EXPECT_NE(dynamic_cast<TwirlWarper*>(makeDistoWarper("twirl", 64, 48, 8).get()), nullptr);
}

TEST_F(WarperEffectsTest, ModifyCannotChangeTypeOrBlockSize) {
  layer32("screen", 64, 48);
  create("Disto32bpp d { type = \"warper\" }");
  // Both parameters shape the warper built at creation, so a change is refused. The checks after
  // the loop show that the refused blocks left the classic warper and its size of 8 in place.
  for (const char* block : {"d { type = \"strell\" }", "d { high_quality = true }"}) {
    const std::string text = errorOf([&] { repository().modify(script(block)); });
    EXPECT_NE(text.find("Modifier::modify: parameter is an initializer :"), std::string::npos) << text;
  }
  EXPECT_NE(dynamic_cast<const ClassicWarper*>(effect<Disto32bpp>("d").warper()), nullptr);
  EXPECT_EQ(effect<Disto32bpp>("d").warper()->block, 8);
  EXPECT_NE(errorOf([&] { create("Disto32bpp x { colour = true }"); }).find(": Modifier::create: parameter not declared :colour"),
            std::string::npos);
}

TEST_F(WarperEffectsTest, DistoDrawsTheMapAndTheLightOnTheRowsItsLayersHold) {
  // A uniform map: every pixel of the whole blocks takes its colour.
  layer32("screen", 20, 20, {0x55555555u});
  layer32("map", 256, 256, {0x00ABCDEFu});
  Layer8bpp& light = layer8("light", 20, 12, {0x77});  // one block row at the warper's pitch
  Layer8bpp& tiny = layer8("tiny", 5, 5, {0x77});      // less than one row
  // 20 / 8 leaves 2 whole blocks each way, so 16 x 16 pixels are drawn. The light layer's 12 rows
  // hold one block row of 8, and the other 4 rows keep 0x77.
  run("Disto32bpp d { type = \"warper\" map = map light_buffer = light compute_light = true }", 2.0f);
  const Layer32bpp& screen = repository().aquire<Layer32bpp>("screen");
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(at(screen, x, y), x < 16 && y < 16 ? 0x00ABCDEFu : 0x55555555u) << x << "," << y;
  // These nodes belong to the run at t = 2, so they are compared before the execute at t = 3
  // further down.
  const Warper& w = *effect<Disto32bpp>("d").warper();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint8_t byte = light.pixels[y * 20 + x];
      if (y >= 8 || x >= 16) {
        EXPECT_EQ(byte, 0x77) << x << "," << y;
      } else if (x % 8 == 0 && y == 0) {
        // A node's light is 16.16 fixed point, and the shift leaves the level. Pixels between the
        // corners are not compared.
        EXPECT_EQ(byte, static_cast<uint8_t>(w.node(x / 8, 0).light >> 16));  // the corner's own level
      }
    }
  repository().modify(script("d { light_buffer = tiny }"));
  effect<Disto32bpp>("d").execute(3.0f);
  EXPECT_EQ(bytesOf(tiny), std::vector<uint8_t>(25, 0x77));
}

TEST_F(WarperEffectsTest, Disto8bppDrawsBytes) {
  // One column and one row more than whole blocks of 8, so column 16 and row 8 must keep 0x55.
  Layer8bpp& screen = layer8("s8", 17, 9, {0x55});
  layer8("m8", 256, 256, {0x3C});
  run("Disto8bpp d { screen = s8 map = m8 type = \"freeWarpedFloor\" }", 5.0f);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) EXPECT_EQ(screen.pixels[y * 17 + x], x < 16 && y < 8 ? 0x3C : 0x55);
  // s8 is 17 x 9 and cannot serve as a 256 x 256 map.
  EXPECT_EQ(runError("Disto8bpp e { screen = s8 map = s8 type = \"strell\" }"), "wrong Layer dimensions when aquiring s8");
}

TEST_F(WarperEffectsTest, RotozoomFollowsCentreAngleAndZoom) {
  Layer32bpp& screen = layer32("screen", 100, 60, {0x55555555u});
  indexMap("map");
  create("Rotozoom32bpp r { map = map zoom = const 256 }");
  const RotozoomWarper& w = *effect<Rotozoom32bpp>("r").warper();
  EXPECT_EQ(w.cols, 6);
  EXPECT_EQ(w.rows, 3);
  EXPECT_EQ(w.centerX, 50);
  EXPECT_EQ(w.centerY, 30);
  effect<Rotozoom32bpp>("r").execute(0.0f);
  // Centre (0, 0) is pixel (50, 30): node (3, 1) holds texel (0, 0).
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      // At zoom 256 and angle 0 a node step is one texel, so a 16-pixel block shows a single
      // texel. The mask wraps negative positions: pixel (0, 0) gives row 255, column 253, or
      // 0xFFFD.
      const uint32_t want =
          x < 96 && y < 48 ? static_cast<uint32_t>(((y / 16 - 1) & 255) << 8 | ((x / 16 - 3) & 255)) : 0x55555555u;
      ASSERT_EQ(at(screen, x, y), want) << x << "," << y;
    }
  // Centre (-1, -1) is pixel (0, 0): node (0, 0) holds texel (0, 0).
  repository().modify(script("r { center = const ( -1 , -1 ) }"));
  effect<Rotozoom32bpp>("r").execute(1.0f);
  // 47 / 16 = 2 and 95 / 16 = 5, now without the centre's offset.
  EXPECT_EQ(at(screen, 95, 47), 2u << 8 | 5u);
  layer32("other", 99, 60);
  // The modify itself succeeds; the width, one pixel short, is noticed when execute fetches the
  // layer.
  repository().modify(script("r { screen = other }"));
  EXPECT_EQ(errorOf([&] { effect<Rotozoom32bpp>("r").execute(2.0f); }), "wrong Layer dimensions when aquiring other");
}

