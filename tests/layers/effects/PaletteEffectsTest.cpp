// The palette effects run as the timeline runs them: built from a script
// block by the registered allocator and executed once.
#include "layers/effects/PaletteEffects.h"

#include "layers/LayerEffectFixture.h"

namespace {
// Adds grey-ramp palettes and one-shot effects to the layer fixture. As the effects are unnamed, a
// loop can run similar blocks repeatedly without inventing names.
class PaletteEffects : public LayerEffectFixture {
 protected:
  // A stored palette whose entry i is (alpha << 24) | i * 0x010101.
  Palette& addPalette(const std::string& name, uint32_t alpha = 0xAA) {
    Palette& stored = palette(name);
    // The product reaches at most 0xFFFFFF at i = 255, so it does not spill into the alpha byte.
    for (uint32_t i = 0; i < 256; ++i) stored.entries[i].set(alpha << 24 | i * 0x010101u);
    return stored;
  }
  // The script's `execute` command: an unnamed effect run once at 0.
  void execute(const std::string& block) { repository().execute(script(block), 0.0f); }
};

// Repeats the formula of addPalette for expected values; i must stay below 256 or it would carry
// into alpha.
uint32_t grey(uint32_t i, uint32_t alpha = 0xAA) { return alpha << 24 | i * 0x010101u; }
}  // namespace

TEST_F(PaletteEffects, RotateShiftsTowardHigherIndices) {
  const Palette& source = addPalette("source");
  Palette& target = addPalette("palette", 0);
  // k is the index brought into 0 .. 255: -1 becomes 255 and 300 becomes 300 - 256 = 44.
  struct Case {
    int index;
    int k;
  } cases[] = {{0, 0}, {1, 1}, {-1, 255}, {256, 0}, {300, 44}};
  for (const Case& c : cases) {
    execute("RotatePalette { palette = palette source = source index = const " + std::to_string(c.index) + " }");
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(target.entries[(i + c.k) % 256], source.entries[i]) << "index " << c.index << " entry " << i;
  }
  // Entry 255 wraps round to 0. The packed values also show that alpha 0xAA is copied along, since
  // the target was stored with alpha 0.
  execute("RotatePalette { palette = palette source = source index = const 1 }");
  EXPECT_EQ(target.entries[0].packed(), grey(255));
  EXPECT_EQ(target.entries[1].packed(), grey(0));
}

TEST_F(PaletteEffects, RotateInPlaceRepeatsTheTopEntries) {
  Palette& p = addPalette("p");
  execute("RotatePalette { palette = p source = p index = const 3 }");
  // With one palette as source and target, entries 253 to 255 land on 0 to 2 first. Entry 3 is
  // then filled from entry 0, which already holds 253, so those three values repeat to the end.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(p.entries[i].packed(), grey(253 + i % 3)) << i;
}

TEST_F(PaletteEffects, BlendByWeightClearsAlpha) {
  addPalette("begin");
  Palette& end = addPalette("end");
  // Both inputs have a nonzero alpha, so the zero alpha expected below cannot come from either of
  // them.
  for (Color32& c : end.entries) c.set(0xFFFFFFFF);
  Palette& blended = addPalette("palette");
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
    execute(std::string("BlendPalettes { palette = palette palette_begin = begin palette_end = end weight = const ") +
        c.weight + " }");
    EXPECT_EQ(blended.entries[0].packed(), c.entry0) << c.weight;
    EXPECT_EQ(blended.entries[100].packed(), c.entry100) << c.weight;
  }
}

TEST_F(PaletteEffects, AlphaValueAndGradient) {
  Palette& p = addPalette("default_symbol");
  // With no palette named, the effect works on default_symbol, and with no value given it sets
  // alpha 255.
  execute("SetPaletteAlpha { }");
  EXPECT_EQ(p.entries[7].packed(), grey(7, 0xFF));
  execute("SetPaletteAlpha { alphavalue = const 0 }");
  for (const Color32& c : p.entries) ASSERT_EQ(c.alpha(), 0);
  execute("SetPaletteAlpha { alphavalue = const 300 }");
  EXPECT_EQ(p.entries[0].alpha(), 255);
  execute("SetPaletteAlphagradient { }");
  // Entry i gets alpha i, and the colours have survived the earlier alpha changes.
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(p.entries[i].packed(), grey(i, i));
}

TEST_F(PaletteEffects, MissingOrWrongPalettesAreReportedWhenRun) {
  // The name w exists but holds a Window, which separates the type error from the not-found error.
  window("w", 0, 0, 0, 0);
  EXPECT_EQ(errorOf([&] { execute("SetPaletteAlphagradient { }"); }),
            "Repository::aquire: resource not found : default_symbol");
  EXPECT_EQ(errorOf([&] { execute("SetPaletteAlpha { palette = w }"); }),
            "Repository::aquire: type missmatch: w is of type Window, expected type was Palette");
}
