/*
 * Checks clipping, the zero key and buffer ownership of 8-bit layers, together with the pooled
 * blocks they borrow. Blocks are drawn at the cursor, while fill and copy run from the first
 * pixel.
 */
#include "layers/surfaces/Layer8bpp.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/Error.h"
#include "core/LayerManager.h"
#include "layers/surfaces/LayerRle.h"
#include "support/TestSupport.h"

TEST(Layer8bpp, KeyedAndPlainBlocksClipAtTheCursor) {
  std::vector<uint8_t> storage(6 * 3, 9);
  Layer8bpp layer(storage.data(), 6, 3);
  const uint8_t src[] = {1, 0, 2, 7, 0, 3, 0, 7};  // 3 x 2 block, pitch 4
  layer.cursorX = 4;
  layer.cursorY = 1;
  // Column 4 leaves two columns: the rows give 1, 0 and 0, 3, and the keyed zeros keep the 9s.
  layer.blitRect(src, 3, 2, 4, true);  // cut to 2 x 2
  EXPECT_EQ(storage, (std::vector<uint8_t>{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 9, 9, 9, 9, 9, 9, 3}));
  layer.cursorX = 0;
  layer.cursorY = 0;
  layer.blitRect(src, 3, 1, 4, false);
  EXPECT_EQ(storage[1], 0);
  layer.cursorX = 6;
  layer.blitRect(src, 3, 1, 4, false);  // cursor past the right edge: nothing
  EXPECT_EQ(storage[5], 9);
}

TEST(Layer8bpp, WholeBufferOperations) {
  std::vector<uint8_t> storage(8, 0xEE);
  Layer8bpp layer(storage.data(), 3, 2);
  // The count stops at 3 * 2 = 6 pixels; the two bytes behind the layer keep 0xEE.
  layer.fill(5, 100);
  EXPECT_EQ(storage, (std::vector<uint8_t>{5, 5, 5, 5, 5, 5, 0xEE, 0xEE}));
  const uint8_t src[] = {0, 1, 0, 2, 0, 3, 4, 4};
  layer.copy(src, 100, true);
  EXPECT_EQ(storage, (std::vector<uint8_t>{5, 1, 5, 2, 5, 3, 0xEE, 0xEE}));
  layer.copy(src, 2, false);
  EXPECT_EQ(storage[0], 0);
}

TEST(Layer8bpp, PooledAndRleBuffers) {
  ScopedLayerManager pools(2, 1, 100);
  {
    Layer8bpp table(256, 256);
    EXPECT_EQ(table.pixels, layerManager->base64k());
    Layer8bpp screenSized(10, 10);
    EXPECT_EQ(screenSized.pixels, layerManager->screenBlock());
    // The packed size is given apart from width and height: 300 bytes here, although 16 * 8 is
    // 128.
    LayerRle sprite(16, 8, 300);
    EXPECT_EQ(sprite.packedSize, 300);
    EXPECT_EQ(sprite.pixels[299], 0);
  }
  // Needs the inner scope closed first, since table gives its block back when destroyed.
  Layer8bpp again(256, 256);  // the slot came back
  EXPECT_EQ(again.pixels, layerManager->base64k());
  EXPECT_THROW(LayerRle(1, 1, -1), error);
  EXPECT_THROW(Layer8bpp(-3, 3), error);
}
