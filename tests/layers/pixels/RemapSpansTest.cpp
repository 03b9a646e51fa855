#include "layers/pixels/RemapSpans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layers/pixels/PixelPath.h"
#include "layers/PixelTestSupport.h"

namespace {
constexpr int kTexels = 65536;

// A map whose texel t holds t + 0x01000000 (and a byte map t's low byte
// xor its high byte), so every read names its texel.
std::vector<uint32_t> namedMap() {
  std::vector<uint32_t> map(kTexels);
  for (int t = 0; t < kTexels; ++t) map[t] = 0x01000000u + t;
  return map;
}
std::vector<uint8_t> namedByteMap() {
  std::vector<uint8_t> map(kTexels);
  for (int t = 0; t < kTexels; ++t) map[t] = static_cast<uint8_t>(t ^ (t >> 8));
  return map;
}

// Runs `body` on every pixel path.
template <class Body>
void onEveryPath(Body body) {
  for (PixelPath path : {PixelPath::Reference, PixelPath::Sse2, PixelPath::Avx2, PixelPath::Fast}) {
    SCOPED_TRACE(static_cast<int>(path));
    setPixelPath(path);
    body();
  }
  resetPixelPathForTests();
}

struct TexelCase {
  uint32_t entry;
  uint32_t word;
  uint32_t texel;
};
}  // namespace

TEST(RemapSpans, TexelIndexIsALowHalfSixteenBitAdd) {
  const TexelCase cases[] = {
      {0x0102, 0, 258},          // u 2, v 1
      {0x00FF, 0x0001, 0x0100},  // the column's carry moves one row down
      {0xFF00, 0x0100, 0x0000},  // the last row wraps to the first
      {0x12FF, 0x0101, 0x1400},  // row 1 and column 1: carry into the row byte
      {0x0005, 0x00FF, 0x0104},  // a column step of -1 is + 255
      {0xABCD1234, 0, 0x1234},   // a high half set is masked off
  };
  const std::vector<uint32_t> map = namedMap();
  const std::vector<uint8_t> bytes = namedByteMap();
  std::vector<uint32_t> table(kTexels);
  for (int i = 0; i < kTexels; ++i) table[i] = 0x02000000u + i;
  for (const TexelCase& c : cases) {
    SCOPED_TRACE(c.entry);
    onEveryPath([&] {
      // Nine equal entries, so the fast paths' blocks and their tails both see the case.
      std::vector<uint32_t> offsets(9, c.entry);
      std::vector<uint32_t> out32(9);
      std::vector<uint8_t> out8(9);
      std::vector<uint8_t> light(9, 0x80);
      std::vector<uint32_t> lit(9);
      remapSpan32(out32.data(), map.data(), offsets.data(), c.word, 9);
      remapSpan8(out8.data(), bytes.data(), offsets.data(), c.word, 9);
      remapLightedSpan(lit.data(), bytes.data(), offsets.data(), light.data(), table.data(), c.word, 9);
      for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(out32[i], 0x01000000u + c.texel);
        EXPECT_EQ(out8[i], bytes[c.texel]);
        EXPECT_EQ(lit[i], 0x02000000u + (0x80u << 8 | bytes[c.texel]));
      }
    });
  }
}

TEST(RemapSpans, LightedLoopKeysTheTableByLightRowAndTexelColumn) {
  // Light 128 and texel 7 read entry 32,775; light 0 reads row 0 whatever the texel.
  std::vector<uint8_t> texture(kTexels, 7);
  texture[1] = 200;
  std::vector<uint32_t> table(kTexels);
  for (int i = 0; i < kTexels; ++i) table[i] = static_cast<uint32_t>(i);
  const std::vector<uint32_t> offsets = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  const std::vector<uint8_t> light = {128, 0, 0, 128, 255, 0, 1, 0, 128, 0, 128};
  onEveryPath([&] {
    std::vector<uint32_t> out(11);
    remapLightedSpan(out.data(), texture.data(), offsets.data(), light.data(), table.data(), 0, 11);
    EXPECT_EQ(out, (std::vector<uint32_t>{32775, 200, 7, 32968, 65287, 200, 263, 200, 32775, 200, 32775}));
  });
}

TEST(RemapSpans, LinearLoopsCopyGatherAndLeaveEntriesThatLeadOutside) {
  // A 3 x 3 target of 9 pixels (odd: the last pixel alone) with a guard word after it.
  const std::vector<uint32_t> source = {10, 11, 12, 13, 14, 15, 16, 17, 18};
  struct LinearCase {
    const char* name;
    bool relative;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> expected;
  };
  const uint32_t kOut = 0xDEAD;  // the target's old pixels
  const std::vector<LinearCase> cases = {
      {"absolute identity", false, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
      {"absolute zero", false, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {10, 10, 10, 10, 10, 10, 10, 10, 10}},
      {"relative zero", true, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
      {"relative mirror", true, {8, 6, 4, 2, 0, uint32_t(-2), uint32_t(-4), uint32_t(-6), uint32_t(-8)},
       {18, 17, 16, 15, 14, 13, 12, 11, 10}},
      {"absolute outside", false, {9, uint32_t(-1), 0x80000000u, 8, 0xFFFFFFFFu, 1, 100, 2, 9},
       {kOut, kOut, kOut, 18, kOut, 11, kOut, 12, kOut}},
      {"relative outside", true, {uint32_t(-1), 8, 0x7FFFFFFFu, 0, uint32_t(-5), 4, 0x80000000u, 1, 1},
       {kOut, kOut, kOut, 13, kOut, kOut, kOut, 18, kOut}},
  };
  for (const LinearCase& c : cases) {
    SCOPED_TRACE(c.name);
    onEveryPath([&] {
      std::vector<uint32_t> target(10, kOut);
      target[9] = 0x600D;
      if (c.relative) remapRelativeSpan(target.data(), source.data(), c.offsets.data(), 9, 9);
      else remapAbsoluteSpan(target.data(), source.data(), c.offsets.data(), 9, 9);
      EXPECT_EQ(std::vector<uint32_t>(target.begin(), target.begin() + 9), c.expected);
      EXPECT_EQ(target[9], 0x600Du);
    });
  }
}

TEST(RemapSpans, ShiftedLoopMovesTheIndexByItsBaseWithoutOverflow) {
  const std::vector<uint32_t> source = {10, 11, 12, 13};
  const std::vector<uint32_t> offsets = {0, 1, 2, 0x7FFFFFFFu, 0x80000000u};
  onEveryPath([&] {
    std::vector<uint32_t> target(5, 0);
    remapShiftedSpan(target.data(), source.data(), offsets.data(), 1, 5, 4);
    EXPECT_EQ(target, (std::vector<uint32_t>{11, 12, 13, 0, 0}));
    target.assign(5, 0);
    remapShiftedSpan(target.data(), source.data(), offsets.data(), -2, 5, 4);
    EXPECT_EQ(target, (std::vector<uint32_t>{0, 0, 10, 0, 0}));
  });
}

TEST(RemapSpans, ShadedLoopKeysTheTableByShadeAndTexelAndSaturatesFrom256) {
  const std::vector<uint8_t> texture = namedByteMap();
  std::vector<uint32_t> table(kTexels);
  for (int i = 0; i < kTexels; ++i) table[i] = 0xAB000000u + static_cast<uint32_t>(i);
  // Entries displaced by 2: 0xFFFF wraps to texel 1, the high half takes no part.
  const uint32_t offsets[] = {0x0000FFFF, 0x12340103, 0x00000000, 0x00000000, 0x00000005};
  const uint16_t shades[] = {0, 255, 256, 0xFFFF, 1};
  std::vector<uint32_t> target(6, 0xEE);
  remapShadedSpan(target.data(), texture.data(), offsets, shades, table.data(), 2, 5);
  EXPECT_EQ(target, (std::vector<uint32_t>{0xAB000000u + texture[1], 0xAB000000u + 255 * 256 + texture[0x0105],
                                           0xAB00FFFFu, 0xAB00FFFFu, 0xAB000100u + texture[7], 0xEE}));
}

TEST(RemapSpans, TranslatedLoopsReplaceTheEntryBytesThroughTheTable) {
  const std::vector<uint32_t> map = namedMap();
  const std::vector<uint8_t> bytes = namedByteMap();
  std::vector<uint8_t> translate(512);
  for (int b = 0; b < 256; ++b) {
    translate[b] = static_cast<uint8_t>(255 - b);
    translate[256 + b] = static_cast<uint8_t>(b + 1);
  }
  const uint32_t offsets[] = {0x00000102, 0xABCD00FF, 0x0000FF00};
  std::vector<uint32_t> target(4, 0xEE);
  remapTranslatedSpan32(target.data(), map.data(), offsets, translate.data(), 3);
  // Byte 0 b becomes 255 - b, byte 1 b becomes b + 1 (255 wraps to 0).
  EXPECT_EQ(target, (std::vector<uint32_t>{map[0x02FD], map[0x0100], map[0x00FF], 0xEE}));
  std::vector<uint8_t> target8(4, 0xEE);
  remapTranslatedSpan8(target8.data(), bytes.data(), offsets, translate.data(), 3);
  EXPECT_EQ(target8, (std::vector<uint8_t>{bytes[0x01FD], bytes[0x0000], bytes[0xFFFF], 0xEE}));
}

TEST(RemapSpans, OffsetRowsCopyAndAddWholeFoursOfUnits) {
  // Two source rows 7 units apart (an odd pitch: the words start unaligned), width 5: four units a row.
  const std::vector<uint16_t> source = {0x0001, 0x0000, 0xFFFF, 0x8000, 9, 9, 9,
                                        0x0002, 0x0003, 0x0004, 0x0005, 9, 9, 9};
  std::vector<uint16_t> copied(9, 0xEEEE);
  copyOffsetRows(copied.data(), source.data(), 7, 5, 2);
  EXPECT_EQ(copied, (std::vector<uint16_t>{0x0001, 0x0000, 0xFFFF, 0x8000, 2, 3, 4, 5, 0xEEEE}));

  std::vector<uint16_t> sums = {0xFFFF, 0x0001, 0x0000, 0x8000, 1, 1, 1, 1, 0xEEEE};
  addOffsetRows(sums.data(), source.data(), 7, 4, 2);
  // 0x0001FFFF + 0x00000001 carries into the second unit; 0x80000000 + 0x8000FFFF loses the top carry.
  EXPECT_EQ(sums, (std::vector<uint16_t>{0x0000, 0x0002, 0xFFFF, 0x0000, 3, 4, 5, 6, 0xEEEE}));

  std::vector<uint16_t> untouched(9, 0xEEEE);
  copyOffsetRows(untouched.data(), source.data(), 7, 3, 2);
  addOffsetRows(untouched.data(), source.data(), 7, 4, 0);
  EXPECT_EQ(untouched, std::vector<uint16_t>(9, 0xEEEE));
}

TEST(RemapSpans, FastPathsMatchTheReferenceOnRandomTables) {
  const std::vector<uint32_t> map = namedMap();
  const std::vector<uint8_t> bytes = namedByteMap();
  for (uint32_t caseNo = 1; caseNo <= 60; ++caseNo) {
    SCOPED_TRACE(caseNo);
    CaseRandom random(caseNo);
    const int count = 1 + random.below(200);
    std::vector<uint32_t> offsets = random.pixels(count);
    // Half the cases hold entries in range, as the generators write them.
    if (caseNo % 2) for (uint32_t& e : offsets) e %= static_cast<uint32_t>(count + 3);
    const std::vector<uint8_t> light = random.bytes(count);
    const std::vector<uint32_t> source = random.pixels(count);
    const std::vector<uint32_t> before = random.pixels(count);
    const uint32_t word = random.next() & 0xFFFF;
    const int base = random.below(7) - 3;
    std::vector<uint32_t> table = random.pixels(kTexels);
    std::vector<uint16_t> shades(count);
    for (uint16_t& shade : shades) shade = static_cast<uint16_t>(random.below(300));  // some of 256 and more
    struct Outputs {
      std::vector<uint32_t> t32, lit, shaded, absolute, relative, shifted;
      std::vector<uint8_t> t8;
    };
    auto runAll = [&] {
      Outputs o{before, before, before, before, before, before, std::vector<uint8_t>(count)};
      remapSpan32(o.t32.data(), map.data(), offsets.data(), word, count);
      remapSpan8(o.t8.data(), bytes.data(), offsets.data(), word, count);
      remapLightedSpan(o.lit.data(), bytes.data(), offsets.data(), light.data(), table.data(), word, count);
      remapShadedSpan(o.shaded.data(), bytes.data(), offsets.data(), shades.data(), table.data(),
                      static_cast<uint16_t>(word), count);
      remapAbsoluteSpan(o.absolute.data(), source.data(), offsets.data(), count, count);
      remapRelativeSpan(o.relative.data(), source.data(), offsets.data(), count, count);
      remapShiftedSpan(o.shifted.data(), source.data(), offsets.data(), base, count, count);
      return o;
    };
    setPixelPath(PixelPath::Reference);
    const Outputs reference = runAll();
    for (PixelPath path : {PixelPath::Sse2, PixelPath::Avx2, PixelPath::Fast}) {
      setPixelPath(path);
      const Outputs fast = runAll();
      EXPECT_EQ(fast.t32, reference.t32);
      EXPECT_EQ(fast.t8, reference.t8);
      EXPECT_EQ(fast.lit, reference.lit);
      EXPECT_EQ(fast.shaded, reference.shaded);
      EXPECT_EQ(fast.absolute, reference.absolute);
      EXPECT_EQ(fast.relative, reference.relative);
      EXPECT_EQ(fast.shifted, reference.shifted);
    }
    resetPixelPathForTests();
  }
}

// The linear loops' blocks (AVX2's sixteen, SSE2's eight) against the
// reference, on tables whose entries mostly lead inside the source (so most
// blocks take the fetch) with some outside, odd counts and sources smaller
// or larger than the target.
TEST(RemapSpans, LinearBlocksMatchTheReference) {
  for (uint32_t caseNo = 1; caseNo <= 80; ++caseNo) {
    SCOPED_TRACE(caseNo);
    CaseRandom random(caseNo);
    const int count = 1 + random.below(700);
    const int sourceCount = 1 + random.below(2 * count + 16);
    const int outside = random.below(4) == 0 ? 0 : 1 + random.below(300);  // one entry in `outside` leads out
    const int base = random.below(9) - 4;
    std::vector<uint32_t> absolute(count), relative(count);
    for (int i = 0; i < count; ++i) {
      const bool out = outside != 0 && random.below(outside) == 0;
      const uint32_t index = out ? random.next() : static_cast<uint32_t>(random.below(sourceCount));
      absolute[i] = index;
      relative[i] = index - static_cast<uint32_t>(i);
    }
    const std::vector<uint32_t> source = random.pixels(static_cast<size_t>(sourceCount));
    const std::vector<uint32_t> before = random.pixels(static_cast<size_t>(count));
    struct Outputs {
      std::vector<uint32_t> absolute, relative, shifted;
    };
    auto runAll = [&] {
      Outputs o{before, before, before};
      remapAbsoluteSpan(o.absolute.data(), source.data(), absolute.data(), count, sourceCount);
      remapRelativeSpan(o.relative.data(), source.data(), relative.data(), count, sourceCount);
      remapShiftedSpan(o.shifted.data(), source.data(), absolute.data(), base, count, sourceCount);
      return o;
    };
    setPixelPath(PixelPath::Reference);
    const Outputs reference = runAll();
    for (PixelPath path : {PixelPath::Avx2, PixelPath::Fast, PixelPath::Sse2}) {
      SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)));
      setPixelPath(path);
      const Outputs fast = runAll();
      EXPECT_EQ(fast.absolute, reference.absolute);
      EXPECT_EQ(fast.relative, reference.relative);
      EXPECT_EQ(fast.shifted, reference.shifted);
    }
    resetPixelPathForTests();
  }
}

TEST(RemapSpans, TunnelOverItsOwnTableKeepsTheInOrderResult) {
  // The target starts three entries into its own offsets table: pixel i
  // reads entry i after pixel i - 3 has overwritten it, on every path.
  const std::vector<uint32_t> map = namedMap();
  for (int count : {5, 16, 40}) {
    SCOPED_TRACE(count);
    std::vector<uint32_t> start(count + 3);
    for (int i = 0; i < count + 3; ++i) start[i] = static_cast<uint32_t>(i * 37);
    std::vector<uint32_t> expected = start;
    for (int i = 0; i < count; ++i) expected[i + 3] = 0x01000000u + ((expected[i] + 2) & 0xFFFF);
    onEveryPath([&] {
      std::vector<uint32_t> table = start;
      remapSpan32(table.data() + 3, map.data(), table.data(), 2, count);
      EXPECT_EQ(table, expected);
    });
  }
}

TEST(RemapSpans, InPlaceRemapKeepsTheReferenceResult) {
  // The target is its own source: pixel i reads what the pixels before it already became.
  for (uint32_t caseNo = 1; caseNo <= 20; ++caseNo) {
    SCOPED_TRACE(caseNo);
    CaseRandom random(caseNo);
    const int count = 2 + random.below(100);
    std::vector<uint32_t> offsets(count);
    for (uint32_t& e : offsets) e = static_cast<uint32_t>(random.below(count));
    const std::vector<uint32_t> start = random.pixels(count);
    // The pairs' definition, by hand: both read, then both written.
    std::vector<uint32_t> expected = start;
    int i = 0;
    for (; i + 2 <= count; i += 2) {
      const uint32_t a = expected[offsets[i]], b = expected[offsets[i + 1]];
      expected[i] = a;
      expected[i + 1] = b;
    }
    if (i < count) expected[i] = expected[offsets[i]];
    onEveryPath([&] {
      std::vector<uint32_t> pixels = start;
      remapAbsoluteSpan(pixels.data(), pixels.data(), offsets.data(), count, count);
      EXPECT_EQ(pixels, expected);
    });
  }
}

struct WindowCase {
  const char* name;
  bool add;
  uint32_t destination;
  uint32_t source;
  uint32_t word;
  uint32_t expected;
};

TEST(RemapSpans, OffsetsWindowsCopyOrAddTheDisplacedLowHalf) {
  const WindowCase cases[] = {
      // High half 171, row 18, column 255, displaced by row 1 and column 1.
      {"copy carries into the row byte", false, 0, 0x00AB12FFu, 0x0101, 0x00AB1400u},
      {"copy wraps the low half", false, 0, 0x0001FFFFu, 0x0002, 0x00010001u},
      // High half 205, low half 16, plus a source of high half 18 and low half 5.
      {"add drops the source's high half", true, 0x00CD0010u, 0x00120005u, 0, 0x00CD0015u},
      {"add wraps the low half", true, 0x0007FFF0u, 0x00000020u, 0x0001, 0x00070011u},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    onEveryPath([&] {
      // A 5 x 2 window out of a 7-wide source, every entry the case's.
      std::vector<uint32_t> source(14, c.source);
      std::vector<uint32_t> destination(11, c.destination);
      destination[10] = 0x600D;
      if (c.add) addOffsetsDisplaced(destination.data(), source.data(), c.word, 7, 5, 2);
      else copyOffsetsDisplaced(destination.data(), source.data(), c.word, 7, 5, 2);
      for (int i = 0; i < 10; ++i) EXPECT_EQ(destination[i], c.expected) << i;
      EXPECT_EQ(destination[10], 0x600Du);
    });
  }
}

TEST(RemapSpans, OffsetsWindowFastPathMatchesTheReference) {
  for (uint32_t caseNo = 1; caseNo <= 30; ++caseNo) {
    SCOPED_TRACE(caseNo);
    CaseRandom random(caseNo);
    const int width = 1 + random.below(23);
    const int rows = 1 + random.below(5);
    const int pitch = width + random.below(4);
    const std::vector<uint32_t> source = random.pixels(static_cast<size_t>(pitch) * rows);
    const std::vector<uint32_t> start = random.pixels(static_cast<size_t>(width) * rows);
    const uint32_t word = random.next() & 0xFFFF;
    for (bool add : {false, true}) {
      auto runOn = [&](PixelPath path) {
        setPixelPath(path);
        std::vector<uint32_t> out = start;
        if (add) addOffsetsDisplaced(out.data(), source.data(), word, pitch, width, rows);
        else copyOffsetsDisplaced(out.data(), source.data(), word, pitch, width, rows);
        return out;
      };
      const std::vector<uint32_t> reference = runOn(PixelPath::Reference);
      EXPECT_EQ(runOn(PixelPath::Sse2), reference);
      EXPECT_EQ(runOn(PixelPath::Fast), reference);
    }
    resetPixelPathForTests();
  }
}
