/*
 * Pins down how a 32-bit pixel layer clips, converts coordinates and applies its render
 * operations. TestLayer keeps the pixel words in a vector outside the layer, so a test can set the
 * cursor, call an operation and read the result straight from memory. The last test has no fixed
 * expectations: it replays the same random call on the fast and the reference path and compares
 * the pixels. The chosen pixel path is shared state, which the fixture resets after each test.
 */
#include "layers/surfaces/Layer32bpp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "core/Error.h"
#include "layers/pixels/PixelPath.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/RenderSpans.h"
#include "support/TestSupport.h"

namespace {
class Layer32bppTest : public ::testing::Test {
 protected:
  void TearDown() override { resetPixelPathForTests(); }
  ScopedLayerManager pools_;
};

// A layer over a vector the test keeps, filled with `value`.
struct TestLayer {
  TestLayer(int w, int h, uint32_t value = 0) : pixels(static_cast<size_t>(w) * h, value), layer(pixels.data(), w, h) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * layer.width + x]; }
  // New contents in place: the layer keeps pointing at the same words.
  void set(const std::vector<uint32_t>& values) { std::copy(values.begin(), values.end(), pixels.begin()); }
  // Must stay declared before layer: members are built in this order, and layer is given the
  // address of these words.
  std::vector<uint32_t> pixels;
  Layer32bpp layer;
};

int countEqual(const std::vector<uint32_t>& pixels, uint32_t value) {
  int n = 0;
  for (uint32_t p : pixels) n += p == value;
  return n;
}
}  // namespace

TEST_F(Layer32bppTest, ConstructionSetsDerivedFields) {
  Layer32bpp layer(11, 6);
  // The half sizes are truncated but the inverses are taken from the full size: for width 11 the
  // half is 5, yet the inverse is 2 / 11 and not 1 / 5.
  EXPECT_EQ(layer.halfWidth, 5);
  EXPECT_EQ(layer.halfHeight, 3);
  EXPECT_FLOAT_EQ(layer.invHalfWidth, 2.0f / 11);
  EXPECT_FLOAT_EQ(layer.invHalfHeight, 2.0f / 6);
  EXPECT_TRUE(layer.ownsPixels);
  EXPECT_EQ(layer.cursorX, 0);
  EXPECT_EQ(layer.cursorY, 0);
  uint32_t outside[4];
  Layer32bpp wrapped(outside, 2, 2);
  EXPECT_FALSE(wrapped.ownsPixels);
  EXPECT_EQ(wrapped.pixels, outside);
}

TEST_F(Layer32bppTest, BadSizesAreRefusedAndZeroIsLegal) {
  // Besides negative sides these are products too large for a signed 32-bit count: 65536 * 65536
  // would wrap to 0 and look like an empty layer, and 46341 * 46341 = 2147488281 is just above
  // 2147483647.
  const int bad[][2] = {{-1, 4}, {4, -1}, {65536, 65536}, {0x7FFFFFFF, 2}, {46341, 46341}};
  for (const auto& size : bad) {
    try {
      Layer32bpp layer(size[0], size[1]);
      ADD_FAILURE() << size[0] << " * " << size[1] << " was accepted";
    } catch (const error& e) {
      EXPECT_EQ(e.message,
                "Layer32bpp : wrong layer size : " + std::to_string(size[0]) + " * " + std::to_string(size[1]));
    }
  }
  Layer32bpp empty(0, 0);
  EXPECT_EQ(empty.elementCount(), 0u);
  empty.fill(0xFFFFFFFF, 100, 32);  // nothing to fill, nothing written
}

TEST_F(Layer32bppTest, NormalizedCoordinates) {
  TestLayer even(10, 8), odd(11, 8);
  // A normalized x maps to (x + 1) * halfWidth. The 11 pixel wide layer therefore ends at 2 * 5 =
  // 10, the same as the 10 pixel one, because its half is truncated.
  EXPECT_EQ(even.layer.toPixelX(-1.0f), 0);
  EXPECT_EQ(even.layer.toPixelX(1.0f), 10);
  EXPECT_EQ(odd.layer.toPixelX(1.0f), 10);
  EXPECT_EQ(even.layer.toPixelX(-1.5f), -2);  // -2.5 truncated toward zero
  EXPECT_EQ(even.layer.toPixelY(0.5f), 6);
  EXPECT_EQ(even.layer.toPixelX(1e30f), 0x7FFFFFFF);  // saturates
  EXPECT_EQ(even.layer.toPixelX(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_FLOAT_EQ(even.layer.toNormalizedX(5), 0.0f);
  EXPECT_FLOAT_EQ(even.layer.toNormalizedX(0), -1.0f);
  EXPECT_FLOAT_EQ(even.layer.toNormalizedY(8), 1.0f);
}

TEST_F(Layer32bppTest, RectanglesClipAtTheCursor) {
  const std::vector<uint32_t> block(100, 0x00ABCDEF);
  struct Case {
    int x, y, drawn;
  };
  // A cursor left of, above, or at the far edge of the layer draws nothing, even where part of the
  // block would reach inside. From (16, 7) there is room for 20 - 16 = 4 columns and 10 - 7 = 3
  // rows, so 12 pixels.
  const Case cases[] = {{-1, 0, 0}, {20, 0, 0}, {0, -1, 0}, {0, 10, 0}, {16, 7, 12}, {0, 0, 100}, {19, 9, 1}};
  for (const Case& c : cases) {
    TestLayer t(20, 10);
    t.layer.cursorX = c.x;
    t.layer.cursorY = c.y;
    t.layer.blitRect(block.data(), 10, 10, 10, 32);
    EXPECT_EQ(countEqual(t.pixels, 0x00ABCDEF), c.drawn) << c.x << "," << c.y;
  }
  TestLayer cut(20, 10);
  cut.layer.cursorX = 16;
  cut.layer.cursorY = 7;
  cut.layer.fillRect(10, 10, 0x00123456, 32);
  EXPECT_EQ(cut.at(16, 7), 0x00123456u);
  EXPECT_EQ(cut.at(19, 9), 0x00123456u);
  // The pixel just left of the cursor shows that the cut rows do not spill sideways.
  EXPECT_EQ(cut.at(15, 9), 0u);
  EXPECT_EQ(countEqual(cut.pixels, 0x00123456), 12);
}

TEST_F(Layer32bppTest, FillRectUsesTheLowByteOfRender) {
  TestLayer a(6, 4, 0x00102030), b(6, 4, 0x00102030), c(6, 4, 0x00102030);
  a.layer.fillRect(4, 3, 0x00FFFFFF, 32);
  // 288 is 256 + 32, so its low byte selects the same operation as 32 above.
  b.layer.fillRect(4, 3, 0x00FFFFFF, 288);
  EXPECT_EQ(a.pixels, b.pixels);
  c.layer.fillRect(4, 3, 0x00FFFFFF, 36 + 256);  // low byte 36 names no operation
  EXPECT_EQ(c.pixels, std::vector<uint32_t>(24, 0x00102030));
}

// A block of whole rows (cut at the right edge) is filled as one run on the
// fast path: the rows above and below stay, on either path.
TEST_F(Layer32bppTest, FillRectOfWholeRows) {
  for (PixelPath path : {PixelPath::Fast, PixelPath::Reference}) {
    setPixelPath(path);
    for (int render : {32, 16}) {
      TestLayer t(5, 4, 0x00204060);
      t.layer.cursorY = 1;
      t.layer.fillRect(9, 2, 0x00A0C0E0, render);
      const uint32_t inside = render == 32 ? 0x00A0C0E0u : 0x006080A0u;  // 16: each channel halfway
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(t.at(x, y), y == 1 || y == 2 ? inside : 0x00204060u) << x << "," << y;
    }
  }
}

TEST_F(Layer32bppTest, KeyedBlitRectUsesLayerWidthForRows) {
  TestLayer t(8, 3, 0x11);
  // 3 x 2 block with source pitch 5.
  const uint32_t src[] = {1, 0, 2, 77, 77, 0, 3, 0, 77, 77};
  t.layer.cursorX = 2;
  t.layer.cursorY = 1;
  // The source advances by its pitch of 5 and the layer by its own width of 8, so the second row
  // reads 0, 3, 0 from src[5] and lands on y = 2. The 77s lie between the block's width and the
  // pitch and must not be drawn; zeros leave the ground as it is.
  t.layer.blitRect(src, 3, 2, 5, 288);
  EXPECT_EQ(t.at(2, 1), 1u);
  EXPECT_EQ(t.at(3, 1), 0x11u);
  EXPECT_EQ(t.at(4, 1), 2u);
  EXPECT_EQ(t.at(2, 2), 0x11u);
  EXPECT_EQ(t.at(3, 2), 3u);
  EXPECT_EQ(countEqual(t.pixels, 0x11), 24 - 3);
}

TEST_F(Layer32bppTest, WholeRectangleAddSaturatesPerByteWhileTheSpanWraps) {
  const uint32_t src[] = {0x20202020, 0x00000080};
  TestLayer rect(2, 1);
  rect.set({0xF0F0F0F0, 0x00000080});
  // Each byte is clamped on its own: 0xF0 + 0x20 stops at 0xFF, and 0x80 + 0x80 stops at 0xFF
  // without carrying into the next byte.
  rect.layer.blitRect(src, 2, 1, 2, 35);
  EXPECT_EQ(rect.pixels[0], 0xFFFFFFFFu);
  EXPECT_EQ(rect.pixels[1], 0x000000FFu);
  TestLayer whole(2, 1);
  whole.set({0xF0F0F0F0, 0x00000080});
  whole.layer.blit(src, 2, 33);
  EXPECT_EQ(whole.pixels[0], 0xFFFFFFFFu);
  // Subtracts from the saturated result of the call before: 0xFF - 0x20 = 0xDF and 0xFF - 0x80 =
  // 0x7F.
  whole.layer.blit(src, 2, 34);
  EXPECT_EQ(whole.pixels[0], 0xDFDFDFDFu);
  EXPECT_EQ(whole.pixels[1], 0x0000007Fu);
  std::vector<uint32_t> spanDst = {0xF0F0F0F0};
  // The same render value gives other pixels here than in blitRect: the words are added whole,
  // carries cross from byte to byte and the top one is lost. The two must not be swapped for one
  // another.
  opSpan(spanDst.data(), src, 1, 35);
  EXPECT_EQ(spanDst[0], 0x11111110u);  // wrapped 32-bit sum
}

TEST_F(Layer32bppTest, AlphamapRowsFollowTheSourcePitch) {
  TestLayer t(320, 100);
  std::vector<uint32_t> src(64 * 32, 0x00FFFFFF);
  std::vector<uint8_t> map(64 * 32, 0);
  for (int i = 0; i < 32; ++i) map[static_cast<size_t>(i) * 64 + i] = 255;  // a diagonal
  t.layer.cursorX = 100;
  t.layer.cursorY = 50;
  // The map is stepped with the source pitch of 64, not with the layer's width of 320; any other
  // step would bend the diagonal. Map value 0 leaves the ground and 255 gives the source colour.
  t.layer.blitRectAlphamap(src.data(), 64, 32, 64, map.data());
  EXPECT_EQ(countEqual(t.pixels, 0x00FFFFFF), 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(t.at(100 + i, 50 + i), 0x00FFFFFFu) << i;
}

TEST_F(Layer32bppTest, BlitRect8CopiesPaletteAlpha) {
  TestLayer t(4, 1, 0);
  std::vector<Color32> palette(256);
  palette[1].set(0x7F112233u);
  const uint8_t src[] = {1, 0, 1, 1};
  // Index 0 is no key with render 32: it writes its palette word, 0. The fourth pixel stays
  // because the block is only 3 wide.
  t.layer.blitRect8(src, palette.data(), 3, 1, 3, 32);
  EXPECT_EQ(t.pixels, (std::vector<uint32_t>{0x7F112233u, 0, 0x7F112233u, 0}));
}

TEST_F(Layer32bppTest, WholeBufferCountsStopAtTheLayer) {
  std::vector<uint32_t> storage(10, 0xEE);
  Layer32bpp layer(storage.data(), 4, 2);  // 8 of the 10 words
  layer.fill(0x01, 1000, 32);
  // A negative count fills nothing, so the eight words keep the 0x01 of the call before.
  layer.fill(0x02, -5, 32);
  EXPECT_EQ(countEqual(storage, 0x01), 8);
  EXPECT_EQ(storage[8], 0xEEu);
  const std::vector<uint32_t> src(1000, 0x03);
  layer.blit(src.data(), 1000, 32);
  layer.blendAlpha(src.data(), 1000);
  EXPECT_EQ(storage[8], 0xEEu);
  EXPECT_EQ(storage[7], 0x03u);
  const uint32_t keyed[] = {0x05, 0, 0x05};
  layer.blit(keyed, 3, 288);  // the keyed copy too stops at count
  EXPECT_EQ(storage[0], 0x05u);
  EXPECT_EQ(storage[1], 0x03u);
  EXPECT_EQ(storage[2], 0x05u);
  EXPECT_EQ(storage[3], 0x03u);
}

// Random rectangle and whole-buffer operations over every render value: the
// fast paths and the references leave the same pixels.
TEST_F(Layer32bppTest, OperationsMatchOnBothPaths) {
  for (uint32_t caseNo = 1; caseNo <= 600; ++caseNo) {
    std::vector<uint32_t> results[2];
    for (int pass = 0; pass < 2; ++pass) {
      setPixelPath(pass == 0 ? PixelPath::Fast : PixelPath::Reference);
      // Seeded again in each pass, so both paths get the same sizes, pixels and operation. Draws
      // must not depend on the path, or the two results could no longer be compared.
      CaseRandom random(caseNo);
      TestLayer t(1 + random.below(40), 1 + random.below(12));
      t.set(random.pixels(t.pixels.size()));
      const int w = random.below(45), h = random.below(15), pitch = w + random.below(3);
      // The spare row and the extra word keep the buffer non-empty when w, h or pitch is 0, which
      // also gives the random counts below a bound above zero.
      const std::vector<uint32_t> src = random.pixels(static_cast<size_t>(pitch) * (h + 1) + 1);
      const std::vector<uint8_t> bytes = random.bytes(src.size()), table = random.bytes(65536);
      std::vector<Color32> palette(256);
      for (Color32& c : palette) c.set(random.pixel());
      // Runs from -1 to the width inclusive, one step outside the layer on either side, so refused
      // cursors are tried as well.
      t.layer.cursorX = random.below(t.layer.width + 2) - 1;
      t.layer.cursorY = random.below(t.layer.height + 2) - 1;
      // One case in four takes 256 to 291, the others 0 to 37, so low bytes past the ones used
      // elsewhere here are reached too.
      const int render = random.below(4) == 0 ? 256 + random.below(36) : random.below(38);
      const uint32_t color = random.pixel();
      switch (random.below(6)) {
        case 0: t.layer.blitRect(src.data(), w, h, pitch, render); break;
        case 1: t.layer.fillRect(w, h, color, render); break;
        case 2: t.layer.blitRect8(bytes.data(), palette.data(), w, h, pitch, render); break;
        case 3: t.layer.blitRectLut(src.data(), w, h, pitch, table.data(), render); break;
        case 4: t.layer.blit(src.data(), random.below(static_cast<int>(src.size())), render); break;
        default: t.layer.blit8(bytes.data(), palette.data(), random.below(static_cast<int>(bytes.size())), render);
      }
      results[pass] = t.pixels;
    }
    ASSERT_EQ(results[0], results[1]) << "case " << caseNo;
  }
}
