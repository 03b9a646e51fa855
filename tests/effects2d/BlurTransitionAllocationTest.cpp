// Frames of the blurs and transitions allocate nothing: each effect, once
// created and run, runs again without a heap allocation.
#include <gtest/gtest.h>

#include <string>

#include "layers/LayerEffectFixture.h"
#include "support/HeapAllocationCounter.h"  // the one file of the effects2d tests that counts operator new

namespace {
class BlurTransitionAllocation : public LayerEffectFixture {};
}  // namespace

TEST_F(BlurTransitionAllocation, FramesAllocateNothing) {
  layer32("screen", 40, 30, {0x00336699u});
  layer32("picture", 40, 30, {0x00C08040u});
  layer8("pattern", 40, 30, {100});
  palette("glow");
  for (const char* text : {
           "Radialblur32bpp e { intensity = const 0.7 smoothness = const 3 }",
           "Linearblur32bpp e { source = screen intensity = const 5 vertical = true }",
           "Linearblur32bpp e { source = picture intensity = const 9 }",
           "KernelBlurFilter32bpp e { source = picture }",
           "ParticleBlurFilter32bpp e { source = picture intensity = const 0.3 }",
           "Antialiasing32bpp e { source = picture }",
           "EcouleImage32bpp e { direction = \"left\" }",
           "PatternTransition32bpp e { source = picture pattern = pattern type = \"alpha\" }",
           "PatternTransition32bpp e { source = picture pattern = pattern palette = glow type = \"add\" }",
       }) {
    Modifier& effect = repository().aquire<Modifier>(create(text));
    effect.execute(0.25f);
    const long before = heapAllocations().load();
    for (float t : {0.3f, 0.5f, 0.9f, 1.0f}) effect.execute(t);
    EXPECT_EQ(heapAllocations().load() - before, 0) << text;
    repository().destroy("e");
  }
}
