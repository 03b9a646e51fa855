/*
 * Builds offset tables from small scripts, reads them back entry by entry, then draws through
 * hand-made tables to see which texel each pixel takes. In the tables that address a 256 x 256
 * map, the low byte of an entry is the column u and the next byte the row v, so results are
 * checked modulo 256. The drawing effects add a displacement to each entry and use the sum as an
 * index into the map. Later tests build colour tables the same way and compare the generated
 * manual text. Tests name their layers first and run the script second, because the script finds
 * the layers by those names.
 */
#include "effects2d/OffsetsEffects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "effects2d/OffsetsKernels.h"
#include "layers/LayerEffectFixture.h"

namespace {
// 256 * 256, the number of texels that a 16-bit entry v << 8 | u can address.
constexpr int kTexels = 65536;

class OffsetsEffectsTest : public LayerEffectFixture {
 protected:
  // A 256 x 256 map whose texel t holds 0x01000000 + t.
  Layer32bpp& namedMap(const std::string& name) {
    // The low half of a texel tells which index was read. The top byte keeps a read of texel 0
    // distinct from a pixel that was left at 0.
    std::vector<uint32_t> texels(kTexels);
    for (int t = 0; t < kTexels; ++t) texels[t] = 0x01000000u + t;
    return layer32(name, 256, 256, texels);
  }
  static uint32_t entry(const Layer32bpp& table, int x, int y) { return at(table, x, y); }
};

// The entry is compared as a whole 32-bit value, so a case also requires the upper half to be as
// written, which is 0 in the generated tables.
struct PixelCase {
  int x;
  int y;
  uint32_t entry;
};

void expectEntries(const Layer32bpp& table, std::initializer_list<PixelCase> cases) {
  for (const PixelCase& c : cases)
    EXPECT_EQ(table.pixels[static_cast<size_t>(c.y) * table.width + c.x], c.entry) << c.x << "," << c.y;
}
}  // namespace

// The comments below give u and v in full, while the table keeps one byte of each. 293 is 0x125,
// so its byte is 0x25 and with u 0 the entry is 0x2500. For a negative u, -37 becomes 256 - 37 =
// 219 = 0xDB, and 456 = 0x1C8 gives 0xC8, hence 0xC8DB.
TEST_F(OffsetsEffectsTest, TubeCorridorAndRosaceWithTheirDefaults) {
  Layer32bpp& table = layer32("t", 640, 480);
  run("OffsetsTube tube { offsets = t }");
  // Centre: u 0, v ceil(4096 / 4) = 1024, low byte 0. (330, 240): v ceil(4096 / 14) = 293.
  // (323, 236): u ceil(-37.78) = -37, v ceil(4096 / 9) = 456.
  expectEntries(table, {{320, 240, 0x0000}, {330, 240, 0x2500}, {323, 236, 0xC8DB}});
  // Depth follows the larger of the two distances from the centre and u is the smaller over the
  // larger, so (330, 245) and (325, 250) agree. Distances are absolute, so (310, 240) mirrors
  // (330, 240). The tube rounds up to 293 where this one truncates to 292, so the two roundings
  // can't be swapped.
  run("OffsetsCouloir corridor { offsets = t }");
  // v trunc(4096 / 14) = 292; u trunc(5 * 256 / 10) = 128 on either wall; the centre's 0 / 0 gives 0.
  expectEntries(table, {{320, 240, 0x0000}, {330, 240, 0x2400}, {330, 245, 0x2480}, {325, 250, 0x2480},
                        {310, 240, 0x2400}});
  // 820 = 0x334 and 274 = 0x112 leave the bytes 0x34 and 0x12. The last pixel pins the precision
  // of the calculation: with a divisor of exactly 16, v would be 256, its byte 0 and the entry
  // 0x0040 instead of 0x0140.
  run("OffsetsRosace rosace { offsets = t }");
  // Centre: u 0, v = ceil(4096 / 5) = 820. (330, 240): a = 0, v = ceil(4096 / 15) = 274.
  // (320, 250): a = pi/2 in single precision, u = ceil(63.9999992) = 64,
  // v = ceil(4096 / (sin(a) + 15)) = ceil(256.00000000000006) = 257.
  expectEntries(table, {{320, 240, 0x3400}, {330, 240, 0x1200}, {320, 250, 0x0140}});
}

// At the centre the distance is 0, so v depends on depth / fov alone: 1366 = 0x556 leaves 0x56. A
// fov of 0 makes that quotient infinite, or not a number when depth is 0 too, and both must give
// the byte 0.
TEST_F(OffsetsEffectsTest, TubeCentreAndTurns) {
  struct CentreCase {
    const char* block;
    uint32_t centre;
  } cases[] = {
      {"fov = const 3", 0x5600},  // ceil(4096 / 3) = 1366
      {"fov = const 0", 0x0000},  // 4096 / 0: byte 0
      {"fov = const 0 depth = const 0", 0x0000},  // 0 / 0
  };
  // Odd sizes check that the centre is the truncated half: 41 / 2 = 20 and 31 / 2 = 15.
  Layer32bpp& table = layer32("t", 41, 31);
  for (const CentreCase& c : cases) {
    // The distance of the case from the start of the array is its index, which gives each effect a
    // name of its own. This needs the loop variable to be a reference; a copy would have an
    // unrelated address.
    run(std::string("OffsetsTube tube_") + std::to_string(&c - cases) + " { offsets = t " + c.block + " }");
    EXPECT_EQ(entry(table, 20, 15), c.centre) << c.block;
  }
  // With radius 1 a ring round the centre meets all 256 columns.
  Layer32bpp& big = layer32("big", 640, 480);
  run("OffsetsTube ring { offsets = big }");
  std::set<uint32_t> columns;
  for (int x = 0; x < 640; ++x)
    for (int y = 0; y < 480; ++y) {
      const int dx = x - 320, dy = y - 240;
      // Squared distances select a ring one pixel wide without a square root. It holds about pi *
      // (201 * 201 - 200 * 200), roughly 1260 pixels, or about five for each of the 256 columns,
      // so a gap in u would show. The mask drops v.
      if (dx * dx + dy * dy >= 200 * 200 && dx * dx + dy * dy < 201 * 201) columns.insert(entry(big, x, y) & 0xFF);
    }
  EXPECT_EQ(columns.size(), 256u);
}

TEST_F(OffsetsEffectsTest, CentreOutsideTheTableIsComputedAroundThatPoint) {
  Layer32bpp& table = layer32("t", 20, 10);
  // A center of 0 is the middle of the table and 1 its far edge, so ( 1 , 1 ) on 20 x 10 puts the
  // centre at (20, 10), one past the last column and row.
  run("OffsetsCouloir corridor { offsets = t center = const ( 1 , 1 ) }");
  // Centre (20, 10): pixel (10, 9) has ax 10, ay 1: u trunc(256 / 10), v trunc(4096 / 14).
  EXPECT_EQ(entry(table, 10, 9), static_cast<uint32_t>(4096 / 14 & 0xFF) << 8 | (1 * 256 / 10));
  // Pixel (0, 0) has ax 20 and ay 10: v is 4096 / 24 = 170 and u is 2560 / 20 = 128, so the entry
  // is 0xAA80. Both divisions are integer divisions, which matches the truncation of the corridor.
  EXPECT_EQ(entry(table, 0, 0), static_cast<uint32_t>(4096 / 24 & 0xFF) << 8 | (10 * 256 / 20));
}

TEST_F(OffsetsEffectsTest, SinesRowsFollowTheirRowSine) {
  Layer32bpp& table = layer32("t", 8, 8);
  run("OffsetsSines sines { offsets = t }");
  // Row 0 has sin(0) = 0, so u stays 0 whatever the column.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(entry(table, x, 0), 0u);
  // In column 0 the factor j is 0, which removes the sine from u and leaves v alone to be checked.
  for (int y = 1; y < 8; ++y) EXPECT_EQ(entry(table, 0, y), 0x0100u) << y;  // u 0 in column 0, v 1
  // u = ceil(40 * j * sin(40 * i)): 30, -119 and -77.
  expectEntries(table, {{1, 1, 0x011E}, {3, 2, 0x0189}, {5, 7, 0x01B3}});
}

// An absolute entry is y * pitch + x, so y 3 and x 7 at pitch 256 give 775. A relative entry
// subtracts the entry's own position, row * pitch + column: 775 - (2 * 256 + 0) = 263. For pitches
// above 256 a byte can't hold x, so the passage from 255 to 0 along a row has to be detected. At
// pitch 640 the bytes 250, 255, 4, 9 stand for 250, 255, 260, 265.
TEST_F(OffsetsEffectsTest, DrawingTablesFromTwoBytePictures) {
  struct DrawingCase {
    const char* name;
    int pitch;
    bool relative;
    std::vector<uint8_t> xs;  // one row of 4
    uint8_t y;
    int row;
    // In the backward case x goes from 5 to 250, which counts as 506, or -6 modulo 512: 2 * 512 +
    // 506 = 1530. In the last case the x values count as 5, 506, 266, 266, so the third entry is
    // 1024 + 266 - (512 + 2) = 776.
    std::vector<uint32_t> expected;
  } cases[] = {
      {"pitch 256", 256, false, {7, 250, 5, 7}, 3, 0, {775, 1018, 773, 775}},
      {"pitch 256 relative", 256, true, {7, 7, 7, 7}, 3, 2, {263, 262, 261, 260}},
      {"pitch 640 unwraps", 640, false, {250, 255, 4, 9}, 1, 0, {890, 895, 900, 905}},
      {"pitch 512 forward", 512, false, {250, 5, 5, 5}, 0, 0, {250, 261, 261, 261}},
      {"pitch 512 backward", 512, false, {5, 250, 250, 250}, 2, 0, {1029, 1530, 1530, 1530}},
      {"pitch 512 relative", 512, true, {5, 250, 10, 10}, 2, 1, {517, 1017, 776, 775}},
  };
  for (const DrawingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Four rows of four; the case's row is the one checked.
    std::vector<uint8_t> xs(16, 0), ys(16, c.y);
    // Rows other than the checked one keep x at 0. The checked row starts afresh, so a wrap
    // carried over from the row above would alter its first entry.
    for (int j = 0; j < 4; ++j) xs[c.row * 4 + j] = c.xs[j];
    const std::string n = std::to_string(&c - cases);
    Layer32bpp& table = layer32("t" + n, 4, 4);
    layer8("x" + n, 4, 4, xs);
    layer8("y" + n, 4, 4, ys);
    // The relative parameter is written only where a case needs it, so the other cases also check
    // that it defaults to false.
    run("OffsetsDrawing d" + n + " { offsets = t" + n + " offsetsX = x" + n + " offsetsY = y" + n +
        " pitch = const " + std::to_string(c.pitch) + (c.relative ? " relative = true" : "") + " }");
    for (int j = 0; j < 4; ++j) EXPECT_EQ(static_cast<int32_t>(entry(table, j, c.row)), static_cast<int32_t>(c.expected[j])) << j;
  }
}

// Only the byte counts of the pictures matter, not their shapes. The 9 bytes of y make two whole
// rows of 4 and one spare byte, which must not start a third row. Written entries are 3 * 256 + 7
// = 775 and the rest keep 0xAAAA.
TEST_F(OffsetsEffectsTest, DrawingReadsOnlyTheRowsBothPicturesHold) {
  Layer32bpp& table = layer32("t", 4, 4, {0xAAAA});
  layer8("x", 4, 2, {7});
  layer8("y", 3, 3, {3});
  run("OffsetsDrawing d { offsets = t offsetsX = x offsetsY = y }");
  // x holds 8 bytes (two rows of the table), y 9: two rows are written.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(table.pixels[i], i < 8 ? 775u : 0xAAAAu) << i;
}

// Each component is truncated toward zero and reduced to its low byte, the first going to the high
// byte of the word. -1.5 becomes -1 = 0xFF, and 257 becomes 0x01. 1e30 doesn't fit an int, and C++
// leaves such a conversion undefined, so the result for it is fixed at 0.
TEST_F(OffsetsEffectsTest, DisplacementWordTakesTheLowBytes) {
  EXPECT_EQ(displacementWord(-1.5f, 2.7f), 0xFF02u);
  EXPECT_EQ(displacementWord(257.0f, -3.0f), 0x01FDu);
  EXPECT_EQ(displacementWord(1e30f, -1e30f), 0x0000u);
}

TEST_F(OffsetsEffectsTest, TunnelDisplacementsMoveRowsColumnsAndCarry) {
  struct TunnelCase {
    const char* displacement;
    std::vector<uint32_t> texels;  // for entries 0x0000, 0x0105, 0x03FF, 0xFF00
  } cases[] = {
      {"( 0 , 0 )", {0x0000, 0x0105, 0x03FF, 0xFF00}},
      {"( 1 , 0 )", {0x0100, 0x0205, 0x04FF, 0x0000}},  // one row down
      {"( 0 , 1 )", {0x0001, 0x0106, 0x0400, 0xFF01}},  // one column on; u 255 carries into v + 1
      {"( 0 , -1 )", {0x00FF, 0x0204, 0x04FE, 0xFFFF}},  // + 255
      {"( -1.5 , 2.7 )", {0xFF02, 0x0007, 0x0301, 0xFE02}},
  };
  namedMap("map");
  Layer32bpp& screen = layer32("screen", 2, 2);
  // The entries stand in the order of the texels in the cases. 0x03FF tests the carry out of u and
  // 0xFF00 the wrap past the last row.
  layer32("table", 2, 2, {0x0000, 0x0105, 0x03FF, 0xFF00});
  for (const TunnelCase& c : cases) {
    run(std::string("Tunnel32bpp tunnel_") + std::to_string(&c - cases) +
        " { map = map offsets = table displacement = const " + c.displacement + " }");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.pixels[i], 0x01000000u + c.texels[i]) << c.displacement << " " << i;
  }
}

// With a map that isn't 256 x 256 the displacement becomes a plain index offset, here with the
// first component counting columns and the second rows. Entries are added to 1027 and checked
// against the map: -1028 gives -1, and 512 * 512 - 1027 gives exactly one past the last texel. The
// huge entry makes a sum beyond the range of a signed 32-bit int. Pixels with such sums keep their
// old value.
TEST_F(OffsetsEffectsTest, TunnelWithAnotherMapSizeDoesNotWrap) {
  std::vector<uint32_t> texels(512 * 512);
  for (size_t t = 0; t < texels.size(); ++t) texels[t] = static_cast<uint32_t>(t);
  layer32("big", 512, 512, texels);
  Layer32bpp& screen = layer32("screen", 3, 2, {0xEEEE});
  // Base 2 * 512 + 3; entries 0, 1, 512, then outside below, outside above and a huge one.
  layer32("table", 3, 2, {0, 1, 512, static_cast<uint32_t>(-1028), 512 * 512 - 1027, 0x7FFFFFFF});
  run("Tunnel32bpp t { map = big offsets = table displacement = const ( 3 , 2 ) }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{1027, 1028, 1539, 0xEEEE, 0xEEEE, 0xEEEE}));
}

// The number of pixels drawn is the smallest of the sizes involved: the screen has 6, the table 3
// and the light map 2. The unlit tunnels therefore write three pixels and the lighted one two.
TEST_F(OffsetsEffectsTest, TunnelsStayInsideTablesAndLightMapsSmallerThanTheScreen) {
  namedMap("map");
  layer8("map8", 256, 256, {9});
  layer8("light", 2, 1, {0});
  std::vector<uint32_t> lut(kTexels, 0x00123456);
  // All entries of the colour table are equal, so this test depends on how many pixels are written
  // and not on which entry is looked up.
  layer32("lut", 256, 256, lut);
  Layer32bpp& screen = layer32("screen", 3, 2, {0xEEEE});
  Layer8bpp& screen8 = layer8("screen8", 3, 2, {0xEE});
  // The upper half of the first entry is set to show that it is ignored: 0xFFFF0005 reads texel 5,
  // as a plain 5 does.
  layer32("table", 3, 1, {0xFFFF0005u, 5, 5});
  run("Tunnel32bpp t { map = map offsets = table }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x01000005, 0x01000005, 0x01000005, 0xEEEE, 0xEEEE, 0xEEEE}));
  run("Tunnel8bpp t8 { screen = screen8 map = map8 offsets = table displacement = const ( -5 , 300 ) }");
  EXPECT_EQ(bytesOf(screen8), (std::vector<uint8_t>{9, 9, 9, 0xEE, 0xEE, 0xEE}));
  // The first tunnel left its own texels here. Resetting them lets the third pixel show that the
  // lighted tunnel stopped after two.
  screen.pixels[0] = screen.pixels[1] = screen.pixels[2] = 0xEEEE;
  run("TunnelLighted32bpp lit { map = map8 lightmap = light lut = lut offsets = table }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x123456, 0x123456, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE}));
}

// Components are clamped to 0..255 here, whereas displacementWord keeps the low byte. Row 3 plus
// 255 is 258, which wraps to row 2. Taking the low byte of 300 would add 44 and read row 47
// instead.
TEST_F(OffsetsEffectsTest, Tunnel8bppLimitsItsDisplacementToABytePerComponent) {
  std::vector<uint8_t> texels(kTexels);
  for (int t = 0; t < kTexels; ++t) texels[t] = static_cast<uint8_t>(t >> 8);  // the row
  layer8("map", 256, 256, texels);
  Layer8bpp& screen = layer8("screen8", 1, 1);
  layer32("table", 1, 1, {0x0300});
  run("Tunnel8bpp t { screen = screen8 map = map offsets = table displacement = const ( -5 , 0 ) }");
  EXPECT_EQ(screen.pixels[0], 3);  // -5 counts as 0
  run("Tunnel8bpp u { screen = screen8 map = map offsets = table displacement = const ( 300 , 0 ) }");
  EXPECT_EQ(screen.pixels[0], 2);  // 255 rows on
}

// The remaining layers in these scripts exist with the right kind, so the size is what creation
// stops at. 256 x 255 is one row short and 128 x 256 is half as wide: a table read by a 16-bit
// index needs both sides at 256.
TEST_F(OffsetsEffectsTest, SquareLayersAreRequiredWhereTheyAreTables) {
  layer8("map8", 256, 255);
  layer32("small", 128, 256);
  layer32("table", 2, 2);
  layer8("light", 2, 2);
  layer32("screen", 2, 2);
  EXPECT_EQ(runError("Tunnel8bpp t { screen = light map = map8 offsets = table }"),
            "wrong Layer dimensions when aquiring map8");
  // A valid map is needed here so that creation gets as far as the colour table.
  layer8("map", 256, 256);
  EXPECT_EQ(runError("TunnelLighted32bpp l { map = map lightmap = light lut = small offsets = table }"),
            "wrong Layer dimensions when aquiring small");
  palette("p");
  for (const char* builder : {"ShadingLut s { lut = small palette = p }",
                              "ShadingLutPalette s2 { lut = small palette_begin = p palette_end = p }",
                              "AlphaLut s3 { lut = small palette_begin = p palette_end = p }"})
    EXPECT_EQ(runError(builder), "wrong Layer dimensions when aquiring small") << builder;
}

// 320 x 200 and 200 x 320 both hold 64000 pixels and are accepted together, while 200 x 321 is
// refused as a source and as a table. The table runs backwards, so pixel 0 reads source index
// 63999, whose value is 63999 * 3, and the last pixel reads index 0.
TEST_F(OffsetsEffectsTest, RemappingComparesPixelCountsOnly) {
  std::vector<uint32_t> source(320 * 200), offsets(320 * 200);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<uint32_t>(i) * 3;
    offsets[i] = static_cast<uint32_t>(source.size() - 1 - i);
  }
  layer32("source", 320, 200, source);
  layer32("table", 200, 320, offsets);
  Layer32bpp& screen = layer32("screen", 200, 320);
  run("Remapping32bpp r { source = source offsets = table }");
  EXPECT_EQ(screen.pixels[0], (320u * 200 - 1) * 3);
  EXPECT_EQ(screen.pixels[320 * 200 - 1], 0u);
  const char* kText = "Remapping32bpp: offsets table and source image must be the same size than screen";
  layer32("other", 200, 321);
  EXPECT_EQ(runError("Remapping32bpp r2 { source = other offsets = table }"), kText);
  EXPECT_EQ(runError("Remapping32bpp r3 { source = source offsets = other }"), kText);
}

// Valid source indices are 0 to 2. As absolute entries, 3 and -1 both fall outside and those
// pixels stay as they were. In relative mode the pixel's own index is added first: 0 + 2 = 2 reads
// 12, 1 + 3 = 4 is outside, and 2 - 1 = 1 reads 11.
TEST_F(OffsetsEffectsTest, RemappingLeavesPixelsWhoseEntryLeadsOutside) {
  layer32("source", 3, 1, {10, 11, 12});
  layer32("table", 3, 1, {2, 3, static_cast<uint32_t>(-1)});
  Layer32bpp& screen = layer32("screen", 3, 1, {0xEEEE});
  run("Remapping32bpp r { source = source offsets = table }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{12, 0xEEEE, 0xEEEE}));
  run("Remapping32bpp rr { source = source offsets = table relative = true }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{12, 0xEEEE, 11}));
}

// A plain copy replaces the old window and adds the displacement word to the full entry:
// 0x00AB12FF + 0x0101 = 0x00AB1400, with the carry out of u entering v. In additive mode the
// window keeps its upper half and gains only the source's low half: 0x00CD0010 + 0x0005 =
// 0x00CD0015.
TEST_F(OffsetsEffectsTest, DynamicOffsetsCopiesAndAddsItsWindow) {
  struct WindowCase {
    const char* name;
    const char* block;
    uint32_t before;
    uint32_t sourceEntry;
    uint32_t after;
  } cases[] = {
      {"copy unchanged", "", 0, 0x00AB12FFu, 0x00AB12FFu},
      {"copy with the carry", "displacement = const ( 1 , 1 )", 0, 0x00AB12FFu, 0x00AB1400u},
      {"add drops the source's high half", "additive = true", 0x00CD0010u, 0x00120005u, 0x00CD0015u},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(&c - cases);
    Layer32bpp& window = layer32("w" + n, 4, 3, {c.before});
    layer32("s" + n, 4, 3, {c.sourceEntry});
    run("DynamicOffsets d" + n + " { offsets = w" + n + " source_offsets = s" + n + " " + c.block + " }");
    EXPECT_EQ(pixelsOf(window), std::vector<uint32_t>(12, c.after));
  }
}

// The position is truncated and turned into one start index, row * 640 + column, which is then
// clamped so the window ends inside the source. For the 2 x 2 window the highest start is 6 * 640
// + 638 = 4478. The index is clamped as a whole and not per axis, so ( 639 , 2 ) starts at 1919
// and its second entry is 1920, the first of row 3.
TEST_F(OffsetsEffectsTest, DynamicOffsetsPlacesAndClampsItsWindow) {
  std::vector<uint32_t> source(640 * 8);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint32_t>(i);
  layer32("source", 640, 8, source);
  Layer32bpp& window = layer32("w", 2, 2);
  struct PlaceCase {
    const char* position;
    uint32_t first;
  } cases[] = {
      {"( 10.7 , 3.9 )", 1930},      // row 3, column 10
      {"( -50 , 0 )", 0},            // clamped to the first entry
      {"( 639 , 7 )", 640 * 7 - 2},  // clamped so the second row ends at the last entry
      {"( 639 , 2 )", 2 * 640 + 639},  // rows in memory order: runs on into the next row
  };
  for (const PlaceCase& c : cases) {
    run("DynamicOffsets d" + std::to_string(&c - cases) + " { offsets = w source_offsets = source position = const " +
        c.position + " }");
    // The second row of the window lies a full source row further on, which is why the step is 640
    // and not the window's width.
    EXPECT_EQ(pixelsOf(window), (std::vector<uint32_t>{c.first, c.first + 1, c.first + 640, c.first + 641}))
        << c.position;
  }
  // A source smaller than the window writes nothing.
  Layer32bpp& wide = layer32("wide", 3, 3, {7});
  // The narrow source has enough rows but one column too few, so a single short side is enough to
  // leave the window untouched.
  layer32("narrow", 2, 3);
  run("DynamicOffsets none { offsets = wide source_offsets = narrow }");
  EXPECT_EQ(pixelsOf(wide), std::vector<uint32_t>(9, 7));
}

namespace {
// Entry (row, column) of a colour table as (red, green, blue).
uint32_t rgb(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }
}  // namespace

// The column picks the palette entry and the row the shade. Rows 0 to 128 go from color_begin to
// the palette colour and the rest go on toward color_end, with fractions dropped. Red 200 at row
// 192 is 200 + 55 * 64 / 128 = 227.5, stored as 227. Row 255 is 127 of 128 steps along, so 100
// ends at 253 and color_end itself is not reached.
TEST_F(OffsetsEffectsTest, ShadingTablesRampThroughThePaletteColour) {
  Layer32bpp& lut = layer32("lut", 256, 256);
  Palette& p = palette("p");
  p.entries[5].set(200, 100, 0);
  p.entries[9].set(100, 100, 100);
  run("ShadingLut s { lut = lut palette = p }");
  struct RowCase {
    int column, row;
    uint32_t colour;
  } cases[] = {
      {5, 0, rgb(0, 0, 0)},       {5, 64, rgb(100, 50, 0)},    {5, 128, rgb(200, 100, 0)},
      {5, 192, rgb(227, 177, 127)}, {9, 0, rgb(0, 0, 0)},      {9, 64, rgb(50, 50, 50)},
      {9, 128, rgb(100, 100, 100)}, {9, 255, rgb(253, 253, 253)},
  };
  for (const RowCase& c : cases) EXPECT_EQ(at(lut, c.column, c.row), c.colour) << c.column << "," << c.row;
  // Components outside 0..255 count as 0 and 255.
  run("ShadingLut clamped { lut = lut palette = p color_begin = const ( -20 , 300 , 0 ) color_end = const ( 300 , -20 , 0 ) }");
  EXPECT_EQ(at(lut, 0, 0), rgb(0, 255, 0));
  EXPECT_EQ(at(lut, 0, 128), rgb(0, 0, 0));  // back at palette entry 0, black
  EXPECT_EQ(at(lut, 0, 255), rgb(253, 0, 0));
}

// AlphaLut blends by row in steps of 1/256, so row 255 gives 255 * 255 / 256 = 254 and pure white
// is not reached. The column is arbitrary here because each palette holds a single colour.
TEST_F(OffsetsEffectsTest, AlphaAndPaletteProductTables) {
  Layer32bpp& lut = layer32("lut", 256, 256);
  palette("black");
  Palette& white = palette("white");
  for (Color32& c : white.entries) c.set(255, 255, 255);
  run("AlphaLut a { lut = lut palette_begin = black palette_end = white }");
  for (int s : {0, 1, 128, 200, 255}) {
    const int grey = s * 255 / 256;
    EXPECT_EQ(at(lut, 17, s), rgb(grey, grey, grey)) << s;
  }
  Palette& first = palette("first");
  Palette& second = palette("second");
  first.entries[3].set(255, 16, 15);
  second.entries[7].set(255, 20, 17);
  run("ShadingLutPalette m { lut = lut palette_begin = first palette_end = second }");
  // The row indexes the first palette and the column the second. Products aren't scaled or
  // clamped, only cut to a byte: 65025 = 0xFE01 leaves 1 and 320 leaves 64. The swapped position
  // multiplies two black entries, which shows that the axes aren't interchangeable.
  EXPECT_EQ(at(lut, 7, 3), rgb(1, 64, 255));  // 65,025, 320 and 255, low bytes
  EXPECT_EQ(at(lut, 3, 7), rgb(0, 0, 0));
}

// The manual text is compared character by character, so changing a default, a range or a
// description in an effect means changing it here too.
TEST_F(OffsetsEffectsTest, ManualEntriesOfTheFamily) {
  const std::string table = "symbol of a Layer32bpp Resource\n    default symbol = default_layer_symbol\n";
  const std::string bytes = "symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n";
  // This default symbol is why the 32-bit scripts above can leave out the screen parameter.
  // Tunnel8bpp has the general layer default, so its scripts name the screen.
  const std::string screen = "symbol of a Layer32bpp Resource\n    default symbol = screen\n";
  const std::string offsets = "32 bits offsets table (same dimensions than the screen)\n"
                              "    default symbol = default_layer_symbol\n";
  const std::string palette = "symbol of a Palette Resource\n    default symbol = default_symbol\n";
  const std::string flag = "boolean value\n    default boolean = false\n";
  auto mover = [](const std::string& type, const std::string& value, const std::string& range) {
    return "Mover<" + type + "> or constant value\n    default value = " + value + ", range = " + range + "\n";
  };
  const std::string vector = mover("Vector2", "(0,0)", "[(-9999,-9999),(9999,9999)]");
  // Captures mover by reference, which is sound because both lambdas live until the end of the
  // test.
  auto number = [&](const std::string& type, const std::string& value) { return mover(type, value, "[-9999,9999]"); };
  struct Entry {
    const char* keyword;
    const char* line;
    // The order matters, since the expected text is joined in this order and compared as one
    // string.
    std::vector<std::pair<std::string, std::string>> parameters;  // in name order
  };
  const std::vector<std::pair<std::string, std::string>> twoPalettes = {
      {"lut", table}, {"palette_begin", palette}, {"palette_end", palette}};
  const std::vector<Entry> entries = {
      {"ShadingLut", "blend/shading table for lighted warpers",
       {{"color_begin", mover("Vector3", "(0,0,0)", "[(-9999,-9999,-9999),(9999,9999,9999)]")},
        {"color_end", mover("Vector3", "(255,255,255)", "[(-9999,-9999,-9999),(9999,9999,9999)]")},
        {"lut", table},
        {"palette", palette}}},
      {"ShadingLutPalette", "blend/shading table for lighted warpers", twoPalettes},
      {"AlphaLut", "blend/shading table for lighted warpers", twoPalettes},
      {"OffsetsTube", "classical tunnel offset table",
       {{"center", vector}, {"depth", number("int", "4096")}, {"fov", number("float", "4")}, {"offsets", table},
        {"radius", number("float", "1")}}},
      {"OffsetsCouloir", "square corridor offset table, four flat walls",
       {{"center", vector}, {"depth", number("int", "4096")}, {"fov", number("float", "4")}, {"offsets", table}}},
      {"OffsetsRosace", "never tested weird tunnel",
       {{"amplitude", number("float", "1")}, {"center", vector}, {"depth", number("int", "4096")},
        {"fov", number("float", "4")}, {"frequency", number("float", "1")}, {"offsets", table},
        {"radius", number("float", "1")}}},
      {"OffsetsSines", "sinus disto",
       {{"amplitudeH", number("float", "40")}, {"amplitudeV", number("float", "0.0001")},
        {"frequencyH", number("float", "40")}, {"frequencyV", number("float", "0.0001")}, {"offsets", table}}},
      {"OffsetsDrawing", "combine two 8bpp offsetX and offsetY tables",
       {{"offsets", table}, {"offsetsX", bytes}, {"offsetsY", bytes}, {"pitch", number("int", "256")},
        {"relative", flag}}},
      {"DynamicOffsets", "combine visible portion of two offsets tables",
       {{"additive", flag}, {"displacement", vector}, {"offsets", table}, {"position", vector},
        {"source_offsets", table}}},
      {"Remapping32bpp", "static distortion, use a fullscreen offsets table",
       {{"offsets", offsets},
        {"relative", "the offsets map can contain relative offsets or absolute offsets\n    default boolean = false\n"},
        {"screen", screen},
        {"source", table}}},
      {"Tunnel32bpp", "dynamic distortion, use a fullscreen offsets table and a 256*256 texture map",
       {{"displacement", vector}, {"map", table}, {"offsets", offsets}, {"screen", screen}}},
      {"Tunnel8bpp", "dynamic distortion, use a fullscreen offsets table and a 256*256 texture map",
       {{"displacement", mover("Vector2", "(0,0)", "[(0,0),(255,255)]")}, {"map", bytes}, {"offsets", offsets},
        {"screen", bytes}}},
      {"TunnelLighted32bpp", "lighted 8bpp*8bpp dynamic distortion",
       {{"displacement", vector}, {"lightmap", bytes}, {"lut", table}, {"map", bytes}, {"offsets", offsets},
        {"screen", screen}}},
  };
  // The loop below visits only the types listed here, so without this count a newly registered
  // effect would go unchecked.
  EXPECT_EQ(entries.size(), offsetsEffectTypes().size());
  for (const Entry& e : entries) {
    std::string expected = std::string("Effect: ") + e.line + "\n  parameters :\n";
    // Each parameter text ends with its own newline, so the one put in front leaves a blank line
    // between parameters. The newline added in the comparison closes the entry the same way.
    for (const auto& [name, text] : e.parameters) expected += "\n  - " + name + " : " + text;
    std::ostringstream out;
    repository().types().at(e.keyword)->document(out);
    EXPECT_EQ(out.str(), expected + "\n") << e.keyword;
  }
}
