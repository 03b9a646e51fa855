/*
 * Checks that the pixel path and the processor together decide whether AVX-512 is used, and that
 * the text naming missing parts agrees with the processor query. The path is shared state, so it
 * is set before the queries and reset at the end.
 */
#include "layers/pixels/PixelPath.h"

#include <gtest/gtest.h>

using pixelpath::Avx512Use;

TEST(PixelPath, MissingAvx512TextNamesTheAbsentParts) {
  struct Case {
    // The first flag is F and the last VBMI: clearing just those two gives "F or VBMI" for Every.
    pixelpath::Avx512Parts parts;
    Avx512Use use;
    const char* text;
  };
  const Case cases[] = {
      {{true, true, true, true, true}, Avx512Use::Every, ""},
      {{true, true, true, true, false}, Avx512Use::Every, "the processor has no AVX-512 VBMI"},  // Skylake servers
      {{true, true, true, true, false}, Avx512Use::Blends, ""},  // the blends need no VBMI
      {{false, true, true, true, false}, Avx512Use::Every, "the processor has no AVX-512 F or VBMI"},
      {{false, true, true, true, false}, Avx512Use::Blends, "the processor has no AVX-512 F"},
      {{false, false, false, false, false}, Avx512Use::Every, "the processor has no AVX-512 F, BW, DQ, VL or VBMI"},
      {{false, false, false, false, true}, Avx512Use::Blends, "the processor has no AVX-512 F, BW, DQ or VL"},
  };
  for (const Case& c : cases) EXPECT_EQ(missingAvx512Text(c.use, c.parts), c.text);
  // On the running processor the text is empty exactly when the use is supported, whatever the
  // machine.
  for (Avx512Use use : {Avx512Use::Every, Avx512Use::Blends})
    EXPECT_EQ(missingAvx512Text(use).empty(), processorHasAvx512(use));
}

TEST(PixelPath, AvxLimitsFollowThePath) {
  for (PixelPath path : {PixelPath::Avx2, PixelPath::Sse2, PixelPath::Reference}) {
    setPixelPath(path);
    EXPECT_FALSE(avx512PixelPath());
    EXPECT_FALSE(avx512BlendPixelPath());
  }
  // Fast defers to the processor, so the expected values are queried, not fixed.
  setPixelPath(PixelPath::Fast);
  EXPECT_EQ(avx512PixelPath(), processorHasAvx512());
  EXPECT_EQ(avx512BlendPixelPath(), processorHasAvx512(Avx512Use::Blends));
  resetPixelPathForTests();
}
