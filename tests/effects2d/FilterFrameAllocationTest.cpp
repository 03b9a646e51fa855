// Frames of the pixel filters and of the line and noise effects allocate
// nothing once the first frame has run.
#include <gtest/gtest.h>

#include <string>

#include "layers/LayerEffectFixture.h"
#include "support/HeapAllocationCount.h"  // the counter itself lives in BlurTransitionAllocationTest.cpp

class FilterFrameAllocationTest : public LayerEffectFixture {};

TEST_F(FilterFrameAllocationTest, FramesAfterTheFirstAllocateNothing) {
  // The HighlightFilter32bpp script names no window, so its default symbol screen_window must
  // exist before that effect is created.
  window("screen_window", 0, 24, 0, 32);
  layer32("screen", 32, 24, {0x00FFFFFF});
  layer32("src", 32, 24, {0x00123456});
  layer32("glow", 3, 3, {0x00010101});
  layer8("pat", 32, 24, {150});
  for (const char* text : {"FuzzifyFilter32bpp a { source = src }", "PixelizeFilter32bpp b { source = src pattern = pat }",
                           "ColorFilter32bpp c { source = src type = \"invert_desaturate\" }",
                           "HighlightFilter32bpp d { glow = glow render = const 33 }", "KelvaneDither32bpp e { }",
                           "OstrulTreshold32bpp f { pattern = pat }", "CanalPlus32bpp g { source = src }",
                           "CanalPlusFilter32bpp h { source = src }", "NoiseLines32bpp i { render = const 16 }",
                           "NoiseTvoff32bpp j { render = const 35 }", "BrantleBands32bpp k { coverage = const 0.2 }"}) {
    // Creation happens outside the measured span, so whatever the script parser and the effect's
    // constructor allocate does not count.
    Modifier& effect = repository().aquire<Modifier>(create(text));
    // Frame 0 may still size buffers; without this call before the counter is read, that first-run
    // work would fail the test.
    effect.execute(0.0f);
    const long before = heapAllocations().load();
    // Times run from 0.37 to 3.7, so values that depend on time change between the counted frames
    // instead of repeating one cached state.
    for (int frame = 1; frame <= 10; ++frame) effect.execute(static_cast<float>(frame) * 0.37f);
    EXPECT_EQ(heapAllocations().load() - before, 0) << text;
  }
}
