/*
 * Draws short runs of pixels with the span loops and compares them first with results worked out
 * by hand, then with the reference path over seeded random input. Positions, colours and steps go
 * in as 16.16 fixed point. The loops over 256 x 256 maps wrap their coordinates, while the anysize
 * loops hold them at the map's edge. The implementation in use is shared state chosen through
 * setPixelPath, so it has to be set before a loop is called, and the fixture resets it after each
 * test.
 */
#include "engine3d/raster/SpanLoops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/RenderOps.h"

namespace {

constexpr uint32_t kOne = 65536;  // one texel in 16.16
// The detour through int64_t makes negative texels well defined: converting a negative double
// straight to uint32_t is undefined behaviour. -0.5 becomes -32768 and then 0xFFFF8000, whose bits
// 16 to 23 read 255, the column a wrapped lookup should fetch.
constexpr uint32_t fixedOf(double texels) { return static_cast<uint32_t>(static_cast<int64_t>(texels * 65536.0)); }

// A 256 x 256 map whose texel (row, column) is `row << 8 | column` plus a
// marker, so every fetch names its place.
std::vector<uint32_t> placeMap(uint32_t marker = 0x00100000) {
  // The marker must stay clear of the low 16 bits, which hold the place. The default marker also
  // makes texel (0, 0) nonzero, so fetching it can be told from a destination that was never
  // written.
  std::vector<uint32_t> map(65536);
  for (uint32_t i = 0; i < 65536; ++i) map[i] = marker | i;
  return map;
}

// GoogleTest builds and destroys one fixture per test, even when an ASSERT ends the test early, so
// a path chosen in one test does not carry over into the next.
class SpanLoops : public ::testing::Test {
 protected:
  ~SpanLoops() override { resetPixelPathForTests(); }
};

}  // namespace

TEST_F(SpanLoops, TextureCoordinatesWrapAt256BothWays) {
  const std::vector<uint32_t> map = placeMap();
  struct Case {
    double u, v;
    uint32_t texel;
  } cases[] = {
      {256.5, 0.0, 0x00100000 | 0},          // column 0
      {-0.5, 0.0, 0x00100000 | 255},         // column 255
      {3.0, 256.5, 0x00100000 | 3},          // row 0
      {3.0, -0.5, 0x00100000 | (255 << 8) | 3},
      {1000.0, 2.0, 0x00100000 | (2 << 8) | 232},
  };
  // Only bits 16 to 23 of a coordinate choose the texel. 1000 texels is 0x03E80000, and 0xE8 is
  // column 232, the same as 1000 - 3 * 256.
  for (const Case& c : cases) {
    uint32_t dst = 0;
    textureCopySpan(fixedOf(c.u), fixedOf(c.v), 0, 0, map.data(), &dst, 1, 32, {});
    EXPECT_EQ(dst, c.texel) << "u " << c.u << " v " << c.v;
  }
}

TEST_F(SpanLoops, StepsCarryTheFractionIntoTheColumn) {
  const std::vector<uint32_t> map = placeMap(0);
  // Six pixels at 1.5 texels each cross the right edge after the first one. The sum 254.75 + 1.5 =
  // 256.25 lands in column 0 of the same row: the overflow of u must not reach v.
  uint32_t dst[6] = {};
  // u from 254.75 by 1.5 texels: 254.75, 256.25, 257.75, 259.25, 260.75, 262.25.
  textureCopySpan(fixedOf(254.75), fixedOf(1.0), kOne + kOne / 2, 0, map.data(), dst, 6, 32, {});
  const uint32_t row1 = 1 << 8;
  EXPECT_EQ(dst[0], row1 | 254);
  EXPECT_EQ(dst[1], row1 | 0);
  EXPECT_EQ(dst[2], row1 | 1);
  EXPECT_EQ(dst[3], row1 | 3);
  EXPECT_EQ(dst[4], row1 | 4);
  EXPECT_EQ(dst[5], row1 | 6);
}

TEST_F(SpanLoops, TheCombinesOfTheTexturedStyles) {
  // One combine per row, with r8 as the operator number for the loops that take one. Operator 16
  // averages, (0xFE + 0x02) >> 1 = 0x80, and operator 33 adds, 0x40 + 0x02 = 0x42. The saturating
  // add is pinned to its exact bits: 0x80 + 0x80 gives 0xFF in red and green but 0xFE in blue, and
  // red's carry stays behind as alpha 1.
  struct Case {
    const char* name;
    TextureLoop loop;
    uint32_t texel, destination, result;
    int r8;
  } cases[] = {
      {"copy writes zeros", &textureCopySpan, 0, 0x123456, 0, 32},
      {"key leaves zeros", &textureKeySpan, 0, 0x123456, 0x123456, 32},
      {"key copies others", &textureKeySpan, 0x654321, 0x123456, 0x654321, 32},
      {"average white over black", &textureAverageSpan, 0x00FFFFFF, 0, 0x007F7F7F, 0},
      {"average keeps blue's low bit", &textureAverageSpan, 0x00000001, 0x00000001, 0x00000001, 0},
      {"saturating add, red carry into alpha", &textureAddSaturatedSpan, 0x00808080, 0x00808080, 0x01FFFFFE, 0},
      {"saturating add, blue 255 over 1", &textureAddSaturatedSpan, 0x000000FF, 0x00000001, 0x000001FE, 0},
      {"wrapping add carries", &textureAddSpan, 0x000000FF, 0x00000001, 0x00000100, 0},
      {"operator 16", &textureOpSpan, 0x00FEFEFE, 0x00020202, 0x00808080, 16},
      {"operator 0 keeps", &textureOpSpan, 0x00FEFEFE, 0x00020202, 0x00020202, 0},
      {"keyed operator skips zeros", &textureKeyOpSpan, 0, 0x00020202, 0x00020202, 33},
      {"keyed operator 33", &textureKeyOpSpan, 0x00404040, 0x00020202, 0x00424242, 33},
      {"operator 36 draws nothing", &textureOpSpan, 0x00404040, 0x00020202, 0x00020202, 36},
  };
  for (PixelPath path : {PixelPath::Reference, PixelPath::Sse2, PixelPath::Fast}) {
    setPixelPath(path);
    for (const Case& c : cases) {
      // With the same texel everywhere the stepping cannot influence the result, so a mismatch
      // points at the combine. Nine pixels is one more than a multiple of four and of eight, which
      // leaves a remainder for a path that draws in such groups.
      std::vector<uint32_t> map(65536, c.texel);
      std::vector<uint32_t> dst(9, c.destination);
      c.loop(0, 0, kOne, 0, map.data(), dst.data(), 9, c.r8, {});
      for (uint32_t d : dst) ASSERT_EQ(d, c.result) << c.name << " path " << static_cast<int>(path);
    }
  }
}

TEST_F(SpanLoops, OffsetsReadTheTargetAtTheTexelsDisplacement) {
  std::vector<uint32_t> target = {1, 2, 3, 4, 5, 6, 7, 8};
  // The bounds describe the whole target, not the span being drawn, because a displaced read may
  // land on pixels outside the span.
  const PixelBounds bounds{target.data(), target.size()};
  // Every texel 0: unchanged.
  std::vector<uint32_t> zeros(65536, 0);
  offsetsSpan(0, 0, kOne, 0, zeros.data(), target.data() + 2, 4, 0, bounds);
  EXPECT_EQ(target, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Every texel -1: the pixel left of the span's first, along the whole span.
  std::vector<uint32_t> left(65536, 0xFFFFFFFFu);
  // Pixels have to be read and written one after another. Index 2 takes the 2 from index 1, index
  // 3 then reads that new 2, and so on; reading the span ahead of writing would give 2, 3, 4, 5
  // instead.
  offsetsSpan(0, 0, kOne, 0, left.data(), target.data() + 2, 4, 0, bounds);
  EXPECT_EQ(target, (std::vector<uint32_t>{1, 2, 2, 2, 2, 2, 7, 8}));
  // Displacements that leave the target leave the pixel.
  std::vector<uint32_t> far(65536, static_cast<uint32_t>(-3));
  // The span starts at index 1, so the displaced reads are at -2, -1, 0 and 1. The first two fall
  // before the target and leave their pixels alone, the third fetches the 1, and the fourth puts a
  // 2 over a 2.
  offsetsSpan(0, 0, kOne, 0, far.data(), target.data() + 1, 4, 0, bounds);
  EXPECT_EQ(target, (std::vector<uint32_t>{1, 2, 2, 1, 2, 2, 7, 8}));
  std::vector<uint32_t> ahead(65536, 5);
  // The reads are at 6, 7, 8 and 9. Only the first two lie inside the eight pixels and bring in 7
  // and 8.
  offsetsSpan(0, 0, kOne, 0, ahead.data(), target.data() + 1, 4, 0, bounds);
  EXPECT_EQ(target, (std::vector<uint32_t>{1, 7, 8, 1, 2, 2, 7, 8}));
}

TEST_F(SpanLoops, AnysizeMapsAreReadInsideTheMap) {
  // 64 x 32 map, texel = row << 8 | column.
  std::vector<uint32_t> map(64 * 32);
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 64; ++c) map[r * 64 + c] = static_cast<uint32_t>(r << 8 | c);
  // Coordinates are signed here and are clamped instead of wrapped. In the third case the columns
  // -1.5, 0.5 and 2.5 read 0, 0 and 2, while the rows -3, -2 and -1 all read row 0. 30000 texels
  // still fits a signed 16.16 value, whose limit is just under 32768.
  struct Case {
    double u, v, du, dv;
    std::vector<uint32_t> texels;
  } cases[] = {
      {1.5, 2.0, 1.0, 0.5, {2 << 8 | 1, 2 << 8 | 2, 3 << 8 | 3}},
      {62.0, 31.0, 1.0, 0.5, {31 << 8 | 62, 31 << 8 | 63, 31 << 8 | 63}},  // past the right and bottom
      {-1.5, -3.0, 2.0, 1.0, {0, 0, 2}},  // before the left and top
      {30000.0, -30000.0, 0.0, 0.0, {63, 63, 63}},
  };
  for (PixelPath path : {PixelPath::Reference, PixelPath::Fast}) {
    setPixelPath(path);
    for (const Case& c : cases) {
      // 0xDEAD is not a value in the map, so a pixel the loop failed to write shows up in the
      // comparison.
      std::vector<uint32_t> dst(c.texels.size(), 0xDEAD);
      anysizeCopySpan(static_cast<int32_t>(c.u * 65536), static_cast<int32_t>(c.v * 65536),
                      static_cast<int32_t>(c.du * 65536), static_cast<int32_t>(c.dv * 65536), map.data(), 64, 32,
                      dst.data(), static_cast<int>(dst.size()), 32);
      EXPECT_EQ(dst, c.texels) << "u " << c.u << " v " << c.v;
    }
  }
}

TEST_F(SpanLoops, AnysizeKeyAndOperators) {
  // A map of four columns and one row, stepped by one texel, puts a zero texel under every other
  // pixel.
  std::vector<uint32_t> map = {0, 0x00404040, 0, 0x00404040};
  std::vector<uint32_t> dst(4, 0x00020202);
  anysizeKeySpan(0, 0, kOne, 0, map.data(), 4, 1, dst.data(), 4, 32);
  EXPECT_EQ(dst, (std::vector<uint32_t>{0x00020202, 0x00404040, 0x00020202, 0x00404040}));
  dst.assign(4, 0x00020202);
  anysizeKeyOpSpan(0, 0, kOne, 0, map.data(), 4, 1, dst.data(), 4, 33);
  EXPECT_EQ(dst, (std::vector<uint32_t>{0x00020202, 0x00424242, 0x00020202, 0x00424242}));
  dst.assign(4, 0x00020202);
  // This loop has no key, yet the zero texels leave 0x02 in place, because operator 35 gives 0 +
  // 0x02 there and 0x40 + 0x02 = 0x42 elsewhere.
  anysizeOpSpan(0, 0, kOne, 0, map.data(), 4, 1, dst.data(), 4, 35);
  EXPECT_EQ(dst, (std::vector<uint32_t>{0x00020202, 0x00424242, 0x00020202, 0x00424242}));
}

TEST_F(SpanLoops, GouraudColours) {
  struct Case {
    double r, g, b;
    uint32_t colour;
  } cases[] = {
      {255, 255, 255, 0x00FFFFFF},
      {256, 256, 256, 0x01000000},  // red spills into alpha, green and blue wrap
      {1.99, 2.5, 3.0, 0x00010203},
  };
  for (const Case& c : cases) {
    // A destination with every byte nonzero shows that the copy replaces the top byte too.
    uint32_t dst = 0x12345678;
    gouraudCopySpan(fixedOf(c.r), fixedOf(c.g), fixedOf(c.b), 0, 0, 0, &dst, 1, 32);
    EXPECT_EQ(dst, c.colour);
  }
  // Stepped: red 10, 12, 14; operator 16 averages with the destination.
  uint32_t dst[3] = {0, 0, 0};
  gouraudCopySpan(fixedOf(10), 0, 0, fixedOf(2), 0, 0, dst, 3, 32);
  EXPECT_EQ(dst[2], 0x000E0000u);
  // The operator reads what the copy above left in dst, so these two calls must keep their order.
  // The result 105 is 0x69.
  gouraudOpSpan(fixedOf(200), 0, 0, 0, 0, 0, dst, 3, 16);
  EXPECT_EQ(dst[0], 0x00690000u);  // (200 + 10) >> 1
}

TEST_F(SpanLoops, TheByteAndTableLoops) {
  std::vector<uint8_t> map8(65536);
  // Cut to a byte, i * 7 alone would repeat in every row, as 7 * 256 is a multiple of 256. Adding
  // the row number tells rows apart: row 2, column 5 holds 35 + 2 = 37.
  for (uint32_t i = 0; i < 65536; ++i) map8[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  std::vector<uint8_t> light(65536);
  for (uint32_t i = 0; i < 65536; ++i) light[i] = static_cast<uint8_t>(255 - (i & 255));
  std::vector<uint32_t> lut32(65536);
  // Each table entry carries its own index, so an output pixel shows which row and column were
  // looked up.
  for (uint32_t i = 0; i < 65536; ++i) lut32[i] = 0xAB000000u | i;

  uint8_t bytes[3] = {};
  texture8Span(fixedOf(5), fixedOf(258), kOne, 0, map8.data(), bytes, 3);
  EXPECT_EQ(bytes[0], map8[2 << 8 | 5]);
  EXPECT_EQ(bytes[2], map8[2 << 8 | 7]);

  gouraud8Span(fixedOf(200.5), fixedOf(30), bytes, 3);
  EXPECT_EQ(bytes[0], 200);
  EXPECT_EQ(bytes[1], 230);
  EXPECT_EQ(bytes[2], 4);  // 260 wraps

  // The integer part of the intensity is the table row: 200.
  uint32_t out[2] = {};
  // The first pixel looks up row 200 (0xC8) and column 37 (0x25), giving 0xAB00C825. The second
  // moves one texel and one intensity step on, to row 201 and column 44.
  textureGouraudSpan(fixedOf(5), fixedOf(2), fixedOf(200), kOne, 0, kOne, map8.data(), lut32.data(), out, 2);
  EXPECT_EQ(out[0], 0xAB000000u | 200u << 8 | map8[2 << 8 | 5]);
  EXPECT_EQ(out[1], 0xAB000000u | 201u << 8 | map8[2 << 8 | 6]);

  // The second map's steps are zero, so both pixels use the light texel at row 1, column 9, which
  // is 255 - 9 = 246, and only the table column changes.
  dualTextureSpan(fixedOf(5), fixedOf(2), fixedOf(9), fixedOf(1), kOne, 0, 0, 0, map8.data(), light.data(),
                  lut32.data(), out, 2);
  EXPECT_EQ(out[0], 0xAB000000u | static_cast<uint32_t>(light[1 << 8 | 9]) << 8 | map8[2 << 8 | 5]);
  EXPECT_EQ(out[1], 0xAB000000u | static_cast<uint32_t>(light[1 << 8 | 9]) << 8 | map8[2 << 8 | 6]);
}

TEST_F(SpanLoops, TheLookupLoopTakesTheTexelsAlpha) {
  // lut8[d * 256 + t] = (d + t) & 255.
  std::vector<uint8_t> lut(65536);
  for (uint32_t i = 0; i < 65536; ++i) lut[i] = static_cast<uint8_t>((i >> 8) + (i & 255));
  std::vector<uint32_t> map(65536, 0x7F102030);
  uint32_t dst = 0x01020304;
  // Red, green and blue are each looked up: 0x02 with 0x10 gives 0x12, 0x03 with 0x20 gives 0x23,
  // 0x04 with 0x30 gives 0x34. The destination's alpha of 0x01 is dropped.
  textureLutSpan(0, 0, 0, 0, map.data(), &dst, 1, lut.data());
  EXPECT_EQ(dst, 0x7F122334u);
}

// Every fast path against the reference, over random maps, coordinates,
// steps, counts and render values; a failing case number is its own repro.
TEST_F(SpanLoops, FastPathsMatchTheReference) {
  const TextureLoop textureLoops[] = {&textureCopySpan, &textureAverageSpan, &textureAddSaturatedSpan,
                                      &textureAddSpan,  &textureKeySpan,     &textureOpSpan,
                                      &textureKeyOpSpan, &offsetsSpan};
  const AnysizeLoop anysizeLoops[] = {&anysizeCopySpan, &anysizeKeySpan, &anysizeOpSpan, &anysizeKeyOpSpan};
  const GouraudLoop gouraudLoops[] = {&gouraudCopySpan, &gouraudOpSpan};
  for (uint32_t caseNo = 1; caseNo <= 600; ++caseNo) {
    // The case number seeds the generator, and the values depend on the order of the draws.
    // Inserting a draw changes what follows it in a given case.
    CaseRandom random(caseNo);
    const std::vector<uint32_t> map = random.pixels(65536);
    std::vector<uint8_t> lut = random.bytes(65536);
    const int count = 1 + random.below(70);
    // The eight extra pixels are four guards on each side of the run.
    const std::vector<uint32_t> start = random.pixels(static_cast<size_t>(count) + 8);
    const uint32_t u = random.next() << 8 | random.next(), v = random.next() << 8 | random.next();
    const uint32_t du = random.next() >> random.below(16), dv = random.next() >> random.below(16);
    const int r8 = random.below(36);
    const int width = 1 + random.below(255), height = 1 + random.below(255);
    // The start lies between two texels before the map and two past its far edge: for a width of
    // 10, from -2 up to 12. The steps below lie between -1.5 and 1.5 texels, so runs enter and
    // leave the map in both directions.
    const int32_t au = static_cast<int32_t>(random.next() % (static_cast<uint32_t>(width + 4) << 16)) - (2 << 16);
    const int32_t av = static_cast<int32_t>(random.next() % (static_cast<uint32_t>(height + 4) << 16)) - (2 << 16);
    const int32_t adu = static_cast<int32_t>(random.next() % (3u << 16)) - (3 << 15);
    const int32_t adv = static_cast<int32_t>(random.next() % (3u << 16)) - (3 << 15);
    auto runAll = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> out;
      auto take = [&](auto draw) {
        // Each loop draws on a fresh copy, so one loop's output never becomes another's input. The
        // guards are collected along with the run, which turns a write outside it into a mismatch.
        std::vector<uint32_t> dst = start;
        draw(dst.data() + 4);
        out.insert(out.end(), dst.begin(), dst.end());
      };
      for (TextureLoop loop : textureLoops)
        take([&](uint32_t* d) { loop(u, v, du, dv, map.data(), d, count, r8, {d - 4, start.size()}); });
      for (AnysizeLoop loop : anysizeLoops)
        take([&](uint32_t* d) { loop(au, av, adu, adv, map.data(), width, height, d, count, r8); });
      for (GouraudLoop loop : gouraudLoops) take([&](uint32_t* d) { loop(u, v, u ^ v, du, dv, du ^ dv, d, count, r8); });
      take([&](uint32_t* d) { textureLutSpan(u, v, du, dv, map.data(), d, count, lut.data()); });
      return out;
    };
    const std::vector<uint32_t> reference = runAll(PixelPath::Reference);
    ASSERT_EQ(runAll(PixelPath::Sse2), reference) << "case " << caseNo;
    ASSERT_EQ(runAll(PixelPath::Avx2), reference) << "case " << caseNo;
    ASSERT_EQ(runAll(PixelPath::Fast), reference) << "case " << caseNo;
  }
}

// The byte and table loops on every path against the reference, with guard
// pixels on both sides of the run; a failing case number is its own repro.
TEST_F(SpanLoops, ByteAndTableLoopsMatchTheReference) {
  for (uint32_t caseNo = 1; caseNo <= 600; ++caseNo) {
    CaseRandom random(caseNo);
    const std::vector<uint8_t> map8 = random.bytes(65536), light = random.bytes(65536);
    const std::vector<uint32_t> lut32 = random.pixels(65536);
    const int count = 1 + random.below(90);
    const std::vector<uint32_t> start = random.pixels(static_cast<size_t>(count) + 8);
    uint32_t a[4], d[4];
    for (int k = 0; k < 4; ++k) {
      a[k] = random.next() << 8 | random.next();
      d[k] = random.next() >> random.below(20);
    }
    // The four runs side by side in one frame, each behind its guard pixels.
    const size_t stride = start.size();
    auto runAll = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> frame;
      for (int loop = 0; loop < 4; ++loop) frame.insert(frame.end(), start.begin(), start.end());
      uint32_t* runs = frame.data() + 4;
      texture8Span(a[0], a[1], d[0], d[1], map8.data(), reinterpret_cast<uint8_t*>(runs), count);
      gouraud8Span(a[2], d[2], reinterpret_cast<uint8_t*>(runs + stride), count);
      textureGouraudSpan(a[0], a[1], a[2], d[0], d[1], d[2], map8.data(), lut32.data(), runs + 2 * stride, count);
      dualTextureSpan(a[0], a[1], a[2], a[3], d[0], d[1], d[2], d[3], map8.data(), light.data(), lut32.data(),
                      runs + 3 * stride, count);
      return frame;
    };
    const std::vector<uint32_t> reference = runAll(PixelPath::Reference);
    ASSERT_EQ(runAll(PixelPath::Sse2), reference) << "case " << caseNo;
    ASSERT_EQ(runAll(PixelPath::Fast), reference) << "case " << caseNo;
  }
}
