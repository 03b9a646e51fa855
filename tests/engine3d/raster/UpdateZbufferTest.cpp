/*
 * Executes an UpdateZbuffer modifier built from script text and follows the tag it keeps in the
 * Zbuffer. Each execution raises the tag by 0x01000000; the 128th sets it back to 0 and clears the
 * depth pixels instead. The modifier finds its buffer by name, and a wrong type or an unknown name
 * is reported on execution.
 */
#include "engine3d/raster/UpdateZbuffer.h"

#include "support/ScriptFixture.h"

namespace {
class UpdateZbufferTest : public ScriptFixture {
 protected:
  ScopedLayerManager layers_;
};
}  // namespace

TEST_F(UpdateZbufferTest, TagStepsAndTheBufferClearsOnceEvery128Executions) {
  create("Zbuffer zbuffer = 4 3");
  create("UpdateZbuffer step { }");
  Zbuffer& zbuffer = repository().aquire<Zbuffer>("zbuffer");
  Modifier& step = repository().aquire<Modifier>("step");
  step.execute(0.0f);
  EXPECT_EQ(zbuffer.frameTag, 0x01000000u);
  for (int i = 2; i <= 127; ++i) step.execute(0.0f);
  EXPECT_EQ(zbuffer.frameTag, 0x7F000000u);
  // Nonzero depths in all 4 * 3 pixels make the clear on the next execution visible.
  for (size_t i = 0; i < 12; ++i) zbuffer.depth.pixels[i] = 0x7E000000u + static_cast<uint32_t>(i);
  step.execute(0.0f);  // the 128th
  EXPECT_EQ(zbuffer.frameTag, 0u);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(zbuffer.depth.pixels[i], 0u) << i;
  step.execute(0.0f);
  EXPECT_EQ(zbuffer.frameTag, 0x01000000u);
  EXPECT_EQ(zbuffer.kind, 2);
}

TEST_F(UpdateZbufferTest, NamesAZbuffer) {
  create("Layer32bpp zbuffer = size 4 3");
  create("UpdateZbuffer wrong { }");
  create("UpdateZbuffer missing { zbuffer = depth }");
  EXPECT_EQ(errorOf([] { repository().aquire<Modifier>("wrong").execute(0.0f); }),
            "Repository::aquire: type missmatch: zbuffer is of type Layer32bpp, expected type was Zbuffer");
  EXPECT_EQ(errorOf([] { repository().aquire<Modifier>("missing").execute(0.0f); }),
            "Repository::aquire: resource not found : depth");
}
