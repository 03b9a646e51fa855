/*
 * Checks the palette arithmetic on short colour tables, comparing whole packed words so that alpha
 * is tested along with the channels. Gradients keep the alpha already in the table, whereas fades
 * and blends clear it and copies carry it over. Index ranges may reach outside a table, and only
 * the entries inside are touched.
 */
#include "layers/surfaces/Palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Goes through set because that stores all four bytes, alpha included.
Color32 word(uint32_t packed) {
  Color32 c;
  c.set(packed);
  return c;
}

std::vector<uint32_t> wordsOf(std::span<const Color32> colors) {
  std::vector<uint32_t> out;
  for (Color32 c : colors) out.push_back(c.packed());
  return out;
}

// A palette whose entry i is 0xAA000000 | i * 0x010101.
Palette numbered() {
  Palette p;
  for (uint32_t i = 0; i < 256; ++i) p.entries[i].set(0xAA000000u | i * 0x010101u);
  return p;
}
}  // namespace

TEST(Palette, GradientStopsOneStepShortAndKeepsAlpha) {
  std::vector<Color32> table(6, word(0x55000000));
  // The ramp divides by the count, not by count - 1, so the end colour is not reached: red is 0,
  // 63.75, 127.5 and 191.25, truncated to 0x00, 0x3F, 0x7F and 0xBF.
  Palette::gradient(table, 1, 4, word(0x000000), word(0xFF0000));
  EXPECT_EQ(wordsOf(table), (std::vector<uint32_t>{0x55000000, 0x55000000, 0x553F0000, 0x557F0000, 0x55BF0000,
                                                   0x55000000}));
  // Two ramps over [0, 2) and [2, 4) meet without repeating an entry; a fall
  // in a channel truncates toward zero too.
  Palette::gradient(table, 0, 2, word(0x000010), word(0x0000FF));
  Palette::gradient(table, 2, 2, word(0x0000FF), word(0x000000));
  EXPECT_EQ(wordsOf(std::span(table).first(4)), (std::vector<uint32_t>{0x55000010, 0x55000087, 0x550000FF,
                                                                       0x5500007F}));
  // A count of 0 writes nothing.
  Palette::gradient(table, 0, 0, word(0), word(0xFFFFFF));
  EXPECT_EQ(table[0].packed(), 0x55000010u);
}

TEST(Palette, FadeAndBlendTruncateAndClearAlpha) {
  const std::vector<Color32> source = {word(0xFF102030), word(0x80FF00FF)};
  std::vector<Color32> table(2, word(0x12345678));
  Palette::fadeToColor(table, source, 0, 2, word(0x00FFFFFF), 0.5f);
  // 0x10 + (0xFF - 0x10) * 0.5 = 135.5 -> 135; 0x00 + 255 * 0.5 = 127.5 -> 127.
  EXPECT_EQ(wordsOf(table), (std::vector<uint32_t>{0x00878F97, 0x00FF7FFF}));

  const std::vector<Color32> black = {word(0xFF000000)}, white = {word(0xFFFFFFFF)};
  std::vector<Color32> out(1);
  for (auto [weight, expected] : {std::pair{0.0f, 0x000000u}, {0.5f, 0x7F7F7Fu}, {1.0f, 0xFFFFFFu}}) {
    Palette::blend(out, black, white, 0, 0, 0, 1, weight);
    EXPECT_EQ(out[0].packed(), expected) << weight;
  }
  // The destination may be one of the sources.
  std::vector<Color32> a = {word(0x00100000), word(0x00200000)};
  // Weight 0 takes the first source alone, so entry 1 is written over entry 0.
  Palette::blend(a, a, a, 0, 1, 0, 1, 0.0f);
  EXPECT_EQ(wordsOf(a), (std::vector<uint32_t>{0x00200000, 0x00200000}));
}

TEST(Palette, CopyWithinOneTableReadsWhatItWrote) {
  Palette p = numbered();
  // Entries are copied one at a time from the front. Entries 6 and 7 read 3 and 4 after these were
  // overwritten, so the first three colours repeat; a copy that is safe for overlap would leave 3
  // and 4 there instead.
  Palette::copy(p.entries, 3, 5, p.entries, 0);
  EXPECT_EQ(wordsOf(std::span(p.entries).first(9)),
            (std::vector<uint32_t>{0xAA000000, 0xAA010101, 0xAA020202, 0xAA000000, 0xAA010101, 0xAA020202,
                                   0xAA000000, 0xAA010101, 0xAA080808}));
}

TEST(Palette, IndicesOutsideEitherTableAreSkipped) {
  const Palette source = numbered();
  std::vector<Color32> table(4, word(7));
  Palette::copy(table, -2, 5, source.entries, 250);  // i = 2, 3, 4 land on 0, 1, 2; source 252 .. 254
  EXPECT_EQ(wordsOf(table), (std::vector<uint32_t>{0xAAFCFCFC, 0xAAFDFDFD, 0xAAFEFEFE, 7}));
  Palette::copy(table, 2, 10, source.entries, 254);  // source 254, 255 only
  EXPECT_EQ(wordsOf(table), (std::vector<uint32_t>{0xAAFCFCFC, 0xAAFDFDFD, 0xAAFEFEFE, 0xAAFFFFFF}));
  // The first step has -1 as its second source index, and the next would write entry 4 of a
  // four-entry table.
  Palette::blend(table, source.entries, source.entries, 3, 255, -1, 4, 0.0f);  // nothing inside all three
  EXPECT_EQ(table[3].packed(), 0xAAFFFFFFu);
  // A ramp cut at the table's start shows the colours of the whole ramp.
  Palette::gradient(table, -2, 4, word(0), word(0x000040));
  // Steps 0 and 1 fall before the table, so entry 0 shows step 2: 0x40 * 2 / 4 = 0x20.
  EXPECT_EQ(wordsOf(std::span(table).first(2)), (std::vector<uint32_t>{0xAA000020, 0xAA000030}));
}

TEST(Palette, AlphaByteSetters) {
  Palette p = numbered();
  // Only the low byte, 0xFF, is kept.
  p.setAlpha(0x1FF);
  EXPECT_EQ(p.entries[0].packed(), 0xFF000000u);
  EXPECT_EQ(p.entries[255].packed(), 0xFFFFFFFFu);
  p.setAlphaIndex();
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(p.entries[i].packed(), i << 24 | i * 0x010101u);
}
