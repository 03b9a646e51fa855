// The palette effects run as the timeline runs them: built from a script
// block by the registered allocator and executed once.
#include "layers/PaletteEffects.h"

#include "layers/Window.h"

#include "support/ScriptFixture.h"

namespace {
// Each test stores palettes under names that its script blocks then refer to, runs a block once,
// and inspects the stored palette through the reference addPalette returned.
class PaletteEffects : public ScriptFixture {
 protected:
  // A stored palette whose entry i is (alpha << 24) | i * 0x010101.
  Palette& addPalette(const std::string& name, uint32_t alpha = 0xAA) {
    auto palette = std::make_unique<Palette>();
    for (uint32_t i = 0; i < 256; ++i) palette->entries[i].set(alpha << 24 | i * 0x010101u);
    // Taken before the move, which hands over the pointer and not the palette, so the reference
    // stays valid while the repository keeps the resource.
    Palette& stored = *palette;
    repository().insert(std::make_unique<ResourceOwner<Palette>>(std::move(palette)), name);
    return stored;
  }
  void run(const std::string& block) { repository().execute(script(block), 0.0f); }
};

// The packed value addPalette gives entry i, so the two formulas must agree. i must stay within
// 255, or it would carry into the alpha byte.
uint32_t grey(uint32_t i, uint32_t alpha = 0xAA) { return alpha << 24 | i * 0x010101u; }
}  // namespace

TEST_F(PaletteEffects, RotateShiftsTowardHigherIndices) {
  // The source has alpha 0xAA and the target 0, so comparing whole entries also shows that alpha
  // moves with the colour.
  const Palette& source = addPalette("source");
  Palette& palette = addPalette("palette", 0);
  struct Case {
    int index;
    // The expected shift is the index modulo 256, taken as non-negative: -1 gives 255 and 300
    // gives 44.
    int k;
  } cases[] = {{0, 0}, {1, 1}, {-1, 255}, {256, 0}, {300, 44}};
  for (const Case& c : cases) {
    run("RotatePalette { palette = palette source = source index = const " + std::to_string(c.index) + " }");
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(palette.entries[(i + c.k) % 256], source.entries[i]) << "index " << c.index << " entry " << i;
  }
  run("RotatePalette { palette = palette source = source index = const 1 }");
  EXPECT_EQ(palette.entries[0].packed(), grey(255));
  EXPECT_EQ(palette.entries[1].packed(), grey(0));
}

TEST_F(PaletteEffects, RotateInPlaceRepeatsTheTopEntries) {
  Palette& palette = addPalette("p");
  run("RotatePalette { palette = p source = p index = const 3 }");
  // Entry 0 receives 253, and entry 3 then takes entry 0's new value instead of the old one, so
  // 253, 254, 255 repeat up to entry 255, which is 253 again.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(palette.entries[i].packed(), grey(253 + i % 3)) << i;
}

TEST_F(PaletteEffects, BlendByWeightClearsAlpha) {
  addPalette("begin");
  Palette& end = addPalette("end");
  // Both inputs carry a non-zero alpha, so the zero alpha in the expected values can't come from
  // either of them.
  for (Color32& c : end.entries) c.set(0xFFFFFFFF);
  Palette& palette = addPalette("palette");
  struct Case {
    const char* weight;
    uint32_t entry0, entry100;
  } cases[] = {
      {"0", 0x000000, grey(100, 0)},
      {"0.5", 0x7F7F7F, grey(177, 0)},  // 100 + 155 * 0.5 = 177.5
      {"1", 0xFFFFFF, 0xFFFFFF},
      {"7", 0xFFFFFF, 0xFFFFFF},  // limited to the range 0 .. 1
  };
  for (const Case& c : cases) {
    run(std::string("BlendPalettes { palette = palette palette_begin = begin palette_end = end weight = const ") +
        c.weight + " }");
    EXPECT_EQ(palette.entries[0].packed(), c.entry0) << c.weight;
    EXPECT_EQ(palette.entries[100].packed(), c.entry100) << c.weight;
  }
}

TEST_F(PaletteEffects, AlphaValueAndGradient) {
  // A block that names no palette looks for this name, which lets the empty blocks below find it.
  Palette& palette = addPalette("default_symbol");
  run("SetPaletteAlpha { }");
  EXPECT_EQ(palette.entries[7].packed(), grey(7, 0xFF));
  run("SetPaletteAlpha { alphavalue = const 0 }");
  for (const Color32& c : palette.entries) ASSERT_EQ(c.alpha(), 0);
  // Limited to 255; keeping just the low byte would give 44.
  run("SetPaletteAlpha { alphavalue = const 300 }");
  EXPECT_EQ(palette.entries[0].alpha(), 255);
  run("SetPaletteAlphagradient { }");
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(palette.entries[i].packed(), grey(i, i));
}

TEST_F(PaletteEffects, MissingOrWrongPalettesAreReportedWhenRun) {
  repository().insert(std::make_unique<ResourceObject<Window>>(), "w");
  EXPECT_EQ(errorOf([&] { run("SetPaletteAlphagradient { }"); }),
            "Repository::aquire: resource not found : default_symbol");
  // Here the name is found and the type check fails. The whole message is compared, spelling
  // included, so rewording it in the repository breaks this test.
  EXPECT_EQ(errorOf([&] { run("SetPaletteAlpha { palette = w }"); }),
            "Repository::aquire: type missmatch: w is of type Window, expected type was Palette");
}
