#include "layers/effects/FillEffects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "layers/LayerEffectFixture.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {
class FillEffectsTest : public LayerEffectFixture {
 protected:
  // A w x h source whose pixel (x, y) is (y << 16) | x, never 0 except at (0, 0).
  Layer32bpp& numberedSource(const std::string& name, int w, int h) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x));
    return layer32(name, w, h, pixels);
  }
  static std::string offset(const std::string& xy) { return " offset = const ( " + xy + " ) "; }
};

int positiveRemainder(int v, int n) { return ((v % n) + n) % n; }
}  // namespace

TEST_F(FillEffectsTest, FillColor32bppClampsTruncatesAndCombines) {
  struct Case {
    std::string block;
    uint32_t before;
    uint32_t after;
  } cases[] = {
      {"color = const ( 300 , -5 , 127.9 )", 0xFF123456, 0x00FF007F},  // alpha byte becomes 0
      {"color = const ( 255 , 255 , 255 ) render = const 0", 0x12345678, 0x12345678},
      {"render = const 16", 0x00FFFFFF, 0x007F7F7F},
      {"color = const ( 0 , 0 , 32 ) render = const 33", 0x00000010, 0x00000030},
      {"render = const 40", 0x00ABCDEF, 0x00AACCEE},  // limited to 34: seven-bit subtract of black
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const std::string name = "s" + std::to_string(n++);
    Layer32bpp& screen = layer32(name, 5, 3, {c.before});
    run("FillColor32bpp f" + name + " { screen = " + name + " " + c.block + " }");
    EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(15, c.after));
  }
}

TEST_F(FillEffectsTest, FillColor8bppLimitsTheIndex) {
  Layer8bpp& screen = layer8("s", 7, 2, {3});
  run("FillColor8bpp f { screen = s color = const 300 }");
  EXPECT_EQ(bytesOf(screen), std::vector<uint8_t>(14, 255));
}

TEST_F(FillEffectsTest, TileGridStartsAtTheOffsetModuloTheSource) {
  // x0 and y0: where the first tile lies for a 100 x 50 source.
  struct Case {
    std::string offset;
    int x0;
    int y0;
  } cases[] = {
      {"0 , 0", 0, 0},     {"30 , 0", -70, 0},   {"-30.9 , 0", -30, 0},  {"100 , 0", 0, 0},
      {"250 , 0", -50, 0}, {"-130 , 0", -30, 0}, {"0 , 20", 0, -30},     {"7 , -60", -93, -10},
  };
  numberedSource("tile", 100, 50);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const std::string name = "s" + std::to_string(n++);
    Layer32bpp& screen = layer32(name, 230, 120, {0xDEADBEEF});
    window("w" + name, 0, 120, 0, 230);
    run("FillLayer32bpp f" + name + " { screen = " + name + " source = tile window = w" + name + offset(c.offset) +
        "}");
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 230; ++x) {
        uint32_t expected = (static_cast<uint32_t>(positiveRemainder(y - c.y0, 50)) << 16) |
                            static_cast<uint32_t>(positiveRemainder(x - c.x0, 100));
        ASSERT_EQ(at(screen, x, y), expected) << x << "," << y;
      }
  }
}

TEST_F(FillEffectsTest, SourceWiderThanTheLayerStillRepeats) {
  numberedSource("tile", 400, 2);
  Layer32bpp& screen = layer32("s", 320, 2);
  window("w", 0, 2, 0, 320);
  run("FillLayer32bpp f { screen = s source = tile window = w" + offset("30 , 0") + "}");
  EXPECT_EQ(at(screen, 0, 0), 370u);
  EXPECT_EQ(at(screen, 29, 1), 0x10000u | 399u);
  EXPECT_EQ(at(screen, 30, 0), 0u);
  EXPECT_EQ(at(screen, 319, 0), 289u);
}

// A layer wider than the pieces in which a row of tiles is built, a tile
// seven pixels wide and a window that starts off the layer's edge: every
// pixel shows its tile position, copied or blended half way.
TEST_F(FillEffectsTest, WideLayersShowTheirTilePositionsInEveryPiece) {
  numberedSource("tile", 7, 3);
  window("w", 1, 5, 5, 4500);
  for (int render : {32, 16}) {
    SCOPED_TRACE(render);
    const std::string name = "s" + std::to_string(render);
    Layer32bpp& screen = layer32(name, 4500, 5, {0x00FEFEFE});
    run("FillLayer32bpp f" + name + " { screen = " + name + " source = tile window = w render = const " +
        std::to_string(render) + offset("-2 , 1") + "}");
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 4500; ++x) {
        // Tiles start at x = -2 and y = -2 (1 - 3).
        const uint32_t tile = static_cast<uint32_t>(positiveRemainder(y + 2, 3)) << 16 |
                              static_cast<uint32_t>(positiveRemainder(x + 2, 7));
        uint32_t expected = render == 32 ? tile : ((tile & 0xFEFEFE) + 0xFEFEFE) >> 1;
        if (x < 5 || y < 1) expected = 0x00FEFEFE;
        ASSERT_EQ(at(screen, x, y), expected) << x << "," << y;
      }
  }
}

TEST_F(FillEffectsTest, TheWindowDecidesWhichPixelsChange) {
  numberedSource("tile", 7, 5);
  Layer32bpp& whole = layer32("whole", 40, 12, {0xDEADBEEF});
  Layer32bpp& half = layer32("half", 40, 12, {0xDEADBEEF});
  Layer32bpp& beyond = layer32("beyond", 40, 12, {0xDEADBEEF});
  window("all", 0, 12, 0, 40);
  window("right", 0, 12, 20, 40);
  window("huge", -100, 100, -100, 100);
  window("off", 0, 12, 40, 80);
  const std::string common = " source = tile" + offset("3 , -2");
  run("FillLayer32bpp a { screen = whole window = all" + common + "}");
  run("FillLayer32bpp b { screen = half window = right" + common + "}");
  run("FillLayer32bpp c { screen = beyond window = huge" + common + "}");
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(at(half, x, y), x < 20 ? 0xDEADBEEF : at(whole, x, y)) << x << "," << y;
      ASSERT_EQ(at(beyond, x, y), at(whole, x, y)) << x << "," << y;
    }
  run("FillLayer32bpp d { screen = half window = off" + common + "}");  // nothing of it on the layer
  EXPECT_EQ(at(half, 0, 0), 0xDEADBEEF);
}

TEST_F(FillEffectsTest, FillLayer32bppRenderValues) {
  // Source pixels: 0, then 0x20202020, then 0x00000001; destination 0xF0F0F0F0.
  struct Case {
    int render;
    uint32_t expected[3];
  } cases[] = {
      {32, {0x00000000, 0x20202020, 0x00000001}},
      {288, {0xF0F0F0F0, 0x20202020, 0x00000001}},  // keyed copy: word 0 keeps
      {256, {0xF0F0F0F0, 0xF0F0F0F0, 0xF0F0F0F0}},  // keyed keep
      {35, {0xF0F0F0F0, 0xFFFFFFFF, 0xF0F0F0F1}},   // exact byte saturation, alpha included
      {34, {0xF0F0F0F0, 0xD0D0D0D0, 0xF0F0F0EF}},
      {16, {0x00787878, 0x00888888, 0x00787878}},
      {100, {0xF0F0F0F0, 0xF0F0F0F0, 0xF0F0F0F0}},  // names no operation
      {290, {0xF0F0F0F0, 0xD0D0D0D0, 0xF0F0F0F0}},  // keyed table subtract (seven-bit channels)
  };
  // Three tiles across and two down, so whole layer rows of tiles are drawn at once.
  layer32("tile", 3, 1, {0x00000000, 0x20202020, 0x00000001});
  window("w", 0, 2, 0, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.render);
    const std::string name = "s" + std::to_string(c.render);
    Layer32bpp& screen = layer32(name, 9, 2, {0xF0F0F0F0});
    run("FillLayer32bpp f" + name + " { screen = " + name + " source = tile window = w render = const " +
        std::to_string(c.render) + " }");
    std::vector<uint32_t> expected;
    for (int i = 0; i < 6; ++i) expected.insert(expected.end(), std::begin(c.expected), std::end(c.expected));
    EXPECT_EQ(pixelsOf(screen), expected);
  }
}

TEST_F(FillEffectsTest, FillBitmapLayer32bppDrawsPaletteEntries) {
  Palette& colors = palette("pal");
  colors.entries[0].set(0x80FFFFFF);
  colors.entries[1].set(0x01000000);
  layer8("tile", 2, 1, std::vector<uint8_t>{0, 1});
  window("w", 0, 1, 0, 4);
  struct Case {
    int render;
    uint32_t expected[4];
  } cases[] = {
      {32, {0x80FFFFFF, 0x01000000, 0x80FFFFFF, 0x01000000}},  // entries with their alpha bytes
      {16, {0x007F7F7F, 0x00000000, 0x007F7F7F, 0x00000000}},  // half way to the old pixel 0
      {288, {0, 0, 0, 0}},                                        // keyed values name no palette draw
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.render);
    const std::string name = "s" + std::to_string(c.render);
    Layer32bpp& screen = layer32(name, 4, 1);
    run("FillBitmapLayer32bpp f" + name + " { screen = " + name + " source = tile palette = pal window = w render = const " +
        std::to_string(c.render) + " }");
    EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(std::begin(c.expected), std::end(c.expected)));
  }
}

TEST_F(FillEffectsTest, FillBlendedLayer32bppLooksChannelsUp) {
  std::vector<uint8_t> sourceTable(65536), destinationTable(65536);
  for (int d = 0; d < 256; ++d)
    for (int s = 0; s < 256; ++s) {
      sourceTable[d * 256 + s] = static_cast<uint8_t>(s);
      destinationTable[d * 256 + s] = static_cast<uint8_t>(d);
    }
  layer8("takeSource", 256, 256, sourceTable);
  layer8("keepDestination", 256, 256, destinationTable);
  layer32("tile", 2, 1, {0x00102030, 0xFF405060});
  window("w", 0, 2, 0, 5);
  Layer32bpp& a = layer32("a", 5, 2, {0x00A0B0C0});
  Layer32bpp& b = layer32("b", 5, 2, {0x00A0B0C0});
  run("FillBlendedLayer32bpp fa { screen = a source = tile lut = takeSource window = w }");
  run("FillBlendedLayer32bpp fb { screen = b source = tile lut = keepDestination window = w }");
  // The alpha byte of a table result is not defined: only the colour channels are compared.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(at(a, x, y) & 0xFFFFFF, x % 2 == 0 ? 0x102030u : 0x405060u) << x << "," << y;
      EXPECT_EQ(at(b, x, y) & 0xFFFFFF, 0xA0B0C0u) << x << "," << y;
    }
}

TEST_F(FillEffectsTest, LookupTablesMustBe256By256) {
  layer8("narrow", 256, 255);
  layer32("tile", 2, 1, {7});
  Layer32bpp& screen = layer32("s", 2, 1, {5});
  EXPECT_EQ(runError("FillBlendedLayer32bpp f { screen = s source = tile lut = narrow }"),
            "wrong Layer dimensions when aquiring narrow");
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(2, 5));
}

TEST_F(FillEffectsTest, FillLayer8bppCopiesIndexZeroToo) {
  layer8("tile", 3, 1, std::vector<uint8_t>{0, 9, 0});
  window("w", 0, 2, 0, 5);
  Layer8bpp& screen = layer8("s", 5, 2, {4});
  run("FillLayer8bpp f { screen = s source = tile window = w" + offset("1 , 0") + "}");
  EXPECT_EQ(bytesOf(screen), (std::vector<uint8_t>{0, 0, 9, 0, 0, 0, 0, 9, 0, 0}));
}

TEST_F(FillEffectsTest, FetchErrorsComeBeforeAnyPixelChanges) {
  layer32("tile", 2, 1, {7});
  Layer32bpp& screen = layer32("s", 2, 1, {5});
  EXPECT_EQ(runError("FillLayer32bpp f { screen = s source = tile window = nowhere }"),
            "Repository::aquire: resource not found : nowhere");
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(2, 5));
}

// The layer tiled with itself, one pixel to the right: the tile at x = 1
// blends pixel by pixel in order, so each pixel takes the one just written
// to its left. Grey ramp 0x10 * x over 16 pixels, level 16 (half way, low
// bits dropped): pixel 0 = avg(0xF0, 0) = 0x78 (from the tile at x = -15),
// pixel 1 = avg(0x78, 0x10) = 0x44, pixel 2 = avg(0x44, 0x20) = 0x32,
// pixel 3 = avg(0x32, 0x30) = 0x31, pixel 4 = avg(0x31, 0x40) = 0x38.
TEST_F(FillEffectsTest, ALayerTiledOntoItselfBlendsInOrder) {
  std::vector<uint32_t> ramp;
  for (int y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 16; ++x) ramp.push_back(0x101010u * x);
  Layer32bpp& screen = layer32("self", 16, 2, ramp);
  window("whole", 0, 2, 0, 16);
  run("FillLayer32bpp f { screen = self source = self window = whole render = const 16" + offset("1 , 0") + "}");
  const uint32_t expected[] = {0x787878, 0x444444, 0x323232, 0x313131, 0x383838};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(screen, x, y), expected[x]) << x << "," << y;
}

// Tiles of random sizes and offsets under random windows (some reaching past
// the layer, some of one column or row), drawn on every pixel path: the fast
// paths, which write copied rows straight into the layer, give the
// reference's tile-by-tile result. Now and then a layer wider than the
// pieces the blended rows are built in.
TEST_F(FillEffectsTest, TiledFillsMatchTheReferenceOnEveryPath) {
  const int renders[] = {32, 32, 32, 16, 288, 33};
  for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
    CaseRandom random(caseNo);
    const bool wide = caseNo % 50 == 0;
    const int sw = wide ? 2049 + random.below(200) : 1 + random.below(90);
    const int sh = wide ? 1 + random.below(3) : 1 + random.below(60);
    const int tw = 1 + random.below(wide ? 300 : 40), th = 1 + random.below(30);
    const std::string name = std::to_string(caseNo);
    const std::vector<uint32_t> before = random.pixels(static_cast<size_t>(sw) * sh);
    const std::vector<uint8_t> before8 = random.bytes(static_cast<size_t>(sw) * sh);
    Layer32bpp& screen = layer32("s" + name, sw, sh, before);
    Layer8bpp& screen8 = layer8("b" + name, sw, sh, before8);
    layer32("t" + name, tw, th, random.pixels(static_cast<size_t>(tw) * th));
    layer8("u" + name, tw, th, random.bytes(static_cast<size_t>(tw) * th));
    const int top = random.below(sh + 4) - 2, left = random.below(sw + 4) - 2;
    window("w" + name, top, top + 1 + random.below(sh + 2), left, left + 1 + random.below(sw + 2));
    const int render = renders[random.below(6)];
    const std::string block = " window = w" + name + " render = const " + std::to_string(render) +
                              offset(std::to_string(random.below(401) - 200) + " , " +
                                     std::to_string(random.below(401) - 200));
    const std::string block8 =
        " window = w" + name + offset(std::to_string(random.below(401) - 200) + " , " + std::to_string(random.below(41)));
    std::vector<uint32_t> reference;
    std::vector<uint8_t> reference8;
    for (PixelPath path : {PixelPath::Reference, PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
      const std::string effect = name + "_" + std::to_string(static_cast<int>(path));
      std::copy(before.begin(), before.end(), screen.pixels);
      std::copy(before8.begin(), before8.end(), screen8.pixels);
      setPixelPath(path);
      run("FillLayer32bpp f" + effect + " { screen = s" + name + " source = t" + name + block + "}");
      run("FillLayer8bpp g" + effect + " { screen = b" + name + " source = u" + name + block8 + "}");
      resetPixelPathForTests();
      if (path == PixelPath::Reference) {
        reference = pixelsOf(screen);
        reference8 = bytesOf(screen8);
        continue;
      }
      ASSERT_EQ(pixelsOf(screen), reference) << "case " << caseNo << " path " << static_cast<int>(path);
      ASSERT_EQ(bytesOf(screen8), reference8) << "case " << caseNo << " path " << static_cast<int>(path);
    }
  }
}
