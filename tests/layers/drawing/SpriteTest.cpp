/*
 * Places, clips, scales and draws small sprites, then checks the stored geometry or the pixels
 * that come out. The plain Sprite tests stop at the geometry: place sets the position from the
 * scale and the target's size, and clip turns position, scale and window into visible sizes and
 * fixed-point source steps. The later tests draw 32-bit, alpha-mapped and 8-bit pictures onto a
 * Canvas. Tagged pictures give each source pixel its own value, so a drawn pixel tells where it
 * came from.
 */
#include "layers/drawing/Sprite.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Window.h"

namespace {
// A 32-bit layer over a vector the test keeps.
struct Canvas {
  Canvas(int w, int h, uint32_t value = 0) : pixels(static_cast<size_t>(w) * h, value), layer(pixels.data(), w, h) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * layer.width + x]; }
  // The bounding box of the pixels that differ from `background`: {left, top, right, bottom}, exclusive.
  std::vector<int> changedBox(uint32_t background) const {
    // The box starts inside out, so the first changed pixel sets all four edges. Any changed pixel
    // makes r at least 1, so r == 0 means that nothing changed and the result is empty.
    int l = layer.width, t = layer.height, r = 0, b = 0;
    for (int y = 0; y < layer.height; ++y)
      for (int x = 0; x < layer.width; ++x)
        if (at(x, y) != background) {
          l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
        }
    return r == 0 ? std::vector<int>{} : std::vector<int>{l, t, r, b};
  }
  // Must stay declared before layer: members are built in declaration order, and layer takes
  // pixels.data(). Resizing the vector later could leave layer with a stale pointer.
  std::vector<uint32_t> pixels;
  Layer32bpp layer;
};

// Source pixel (x, y) of a w x h picture: a value that names its place, never 0.
uint32_t tag(int x, int y) { return 0x00010000u * (y + 1) + static_cast<uint32_t>(x + 1); }
// For example, pixel (4, 5) holds 0x00060005. The upper half is at least 1, so no tag can equal
// the 0xDEAD used as a background.
std::vector<uint32_t> taggedPicture(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = tag(x, y);
  return p;
}
}  // namespace

TEST(Sprite, PlaceCentresOnNormalizedPoint) {
  // The layer claims 320 x 200 over a single pixel. That works only while the test asks for
  // nothing but geometry; drawing to this target would write out of bounds.
  uint32_t none = 0;
  Layer32bpp target(&none, 320, 200);
  struct Case {
    float x, y, scale;
    int width, posX, posY;
  } cases[] = {
      {0.0f, 0.0f, 1.0f, 32, 144, 84},    // (1 * 160 - 16, 1 * 100 - 16)
      {-1.0f, -1.0f, 1.0f, 32, -16, -16},
      {0.0f, 0.0f, 2.0f, 32, 128, 68},    // the scale enters the centring
      {0.5f, 0.0f, 1.0f, 5, 238, 98},     // ceil(240 - 2.5), ceil(100 - 2.5)
  };
  for (const Case& c : cases) {
    Sprite sprite(c.width, c.width);
    // The scale has to be set before place, which uses it for centring: at scale 2 a width of 32
    // gives 160 - 32 = 128.
    sprite.scaleX = sprite.scaleY = c.scale;
    sprite.place(c.x, c.y, target);
    EXPECT_EQ(sprite.posX, c.posX) << c.x << " " << c.scale;
    EXPECT_EQ(sprite.posY, c.posY) << c.y << " " << c.scale;
  }
}

TEST(Sprite, ClipCutsAtTheWindowEdges) {
  uint32_t none = 0;
  Layer32bpp target(&none, 100, 80);
  const Window window(10, 50, 20, 60);  // top, bottom, left, right
  struct Case {
    int posX, posY;
    bool hidden;
    int visibleWidth, firstX, sourceColumn, visibleHeight, firstY, sourceRow;
  } cases[] = {
      {20 - 5, 20, false, 11, 20, 5, 16, 20, 0},   // left - 5: 11 columns from source column 5
      {60, 20, true, 0, 0, 0, 0, 0, 0},            // at right: nothing
      {20 - 16, 20, true, 0, 0, 0, 0, 0, 0},       // left - 16: nothing
      {50, 45, false, 10, 50, 0, 5, 45, 0},        // cut at right and bottom
      {30, 10 - 3, false, 16, 30, 0, 13, 10, 3},   // top - 3
      {0, 0, true, 0, 0, 0, 0, 0, 0},              // 0 is not above left - 16: nothing
  };
  // A fresh sprite for each case, because clip leaves its results in the sprite's own fields.
  for (const Case& c : cases) {
    Sprite sprite(16, 16);
    sprite.posX = c.posX;
    sprite.posY = c.posY;
    const bool hidden = sprite.clip(window, target);
    ASSERT_EQ(hidden, c.hidden) << c.posX << "," << c.posY;
    // The zeros listed for hidden cases are fillers: once clip returns true, the fields are not
    // looked at.
    if (hidden) continue;
    EXPECT_EQ(sprite.visibleWidth, c.visibleWidth) << c.posX;
    EXPECT_EQ(sprite.firstX, c.firstX) << c.posX;
    // Source positions are 16.16 fixed point, so column 5 is stored as 5 << 16 = 327680.
    EXPECT_EQ(sprite.sourceX, c.sourceColumn << 16) << c.posX;
    EXPECT_EQ(sprite.visibleHeight, c.visibleHeight) << c.posY;
    EXPECT_EQ(sprite.firstY, c.firstY) << c.posY;
    EXPECT_EQ(sprite.sourceY, c.sourceRow << 16) << c.posY;
  }
}

TEST(Sprite, ClipScalesInFixedPoint) {
  uint32_t none = 0;
  Layer32bpp target(&none, 100, 100);
  const Window window(target);
  // Ordered comparisons with NaN are false, so a check written as scale <= 0 would let it through;
  // this case expects it to be hidden like 0 and -1.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The visible size is the width times the scale, truncated, and the step is 65536 divided by the
  // scale, truncated. Scale 0.5 gives 5 and 131072. Scale 0.99999 gives 9 of 10 columns but 0 of
  // 1, which hides the sprite.
  struct Case {
    int width;
    float scale;
    bool hidden;
    int visible, step;
  } cases[] = {
      {10, 2.0f, false, 20, 32768},       {10, 0.5f, false, 5, 131072}, {10, 0.0f, true, 0, 0},
      {10, -1.0f, true, 0, 0},            {10, nan, true, 0, 0},
      {10, 0.99999f, false, 9, 65536},    // the step truncates to 65536: unscaled, one column fewer
      {1, 0.99999f, true, 0, 0},
  };
  for (const Case& c : cases) {
    Sprite sprite(c.width, c.width);
    // From 10, even the doubled sprite ends at 30, well inside the target, so the sizes come from
    // the scale alone and not from cutting.
    sprite.posX = sprite.posY = 10;
    sprite.scaleX = sprite.scaleY = c.scale;
    ASSERT_EQ(sprite.clip(window, target), c.hidden) << c.width << " at " << c.scale;
    if (c.hidden) continue;
    EXPECT_EQ(sprite.visibleWidth, c.visible) << c.scale;
    EXPECT_EQ(sprite.visibleHeight, c.visible) << c.scale;
    EXPECT_EQ(sprite.stepX, c.step) << c.scale;
    EXPECT_EQ(sprite.unscaled(), c.step == 65536) << c.scale;
  }
}

TEST(Sprite32bpp, DrawsByRenderValue) {
  // Source row: 0, 5, 0x00FFFFFF over a destination of 0x00000100.
  const uint32_t source[3] = {0, 5, 0x00FFFFFF};
  // Adding 256 to a render value gives its keyed form, which leaves out source pixels of 0: 288 is
  // 32 + 256. 292 is 36 + 256 and draws nothing, just as 36 does. For 16, the middle pixel is (4 +
  // 0) >> 1 = 2.
  struct Case {
    int render;
    uint32_t expected[3];
  } cases[] = {
      {32, {0, 5, 0x00FFFFFF}},
      {288, {0x100, 5, 0x00FFFFFF}},           // keyed copy: the 0 keeps the destination
      {0, {0x100, 0x100, 0x100}},              // keep
      {16, {0, 2, 0x7F7F7F}},                  // half way: ((s & 0xFEFEFE) + (d & 0xFEFEFE)) >> 1, green 1 dropped
      {36, {0x100, 0x100, 0x100}},             // no operation: nothing drawn
      {255, {0x100, 0x100, 0x100}},
      {292, {0x100, 0x100, 0x100}},
      {-1, {0x100, 0x100, 0x100}},
  };
  for (const Case& c : cases) {
    Canvas canvas(3, 1, 0x100);
    Sprite32bpp sprite(source, 3, 1);
    sprite.render = c.render;
    sprite.draw(canvas.layer, Window(canvas.layer));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(canvas.at(x, 0), c.expected[x]) << "render " << c.render << " x " << x;
  }
}

TEST(Sprite32bpp, ScaledDrawTakesTheNearestSourcePixelBelow) {
  const std::vector<uint32_t> source = taggedPicture(3, 2);
  // At scale 1.5 the four columns read positions 0, 43690, 87380 and 131070. The last is just
  // short of 131072, where source column 2 begins, so that column is not shown. At scale 2 and
  // position -3 they start at 98304, halfway through source column 1.
  struct Case {
    float scale;
    int posX;
    std::vector<int> columns;  // source column of each target column from 0, -1 for untouched
    std::vector<int> rows;
  } cases[] = {
      {2.0f, 0, {0, 0, 1, 1, 2, 2, -1, -1}, {0, 0, 1, 1, -1}},
      {2.0f, -3, {1, 2, 2, -1, -1, -1, -1, -1}, {0, 0, 1, 1, -1}},  // cut at the left: source from 3 * 32768
      {1.5f, 0, {0, 0, 1, 1, -1, -1, -1, -1}, {0, 0, 1, -1, -1}},   // trunc(4.5) columns, step 43690
  };
  for (const Case& c : cases) {
    Canvas canvas(8, 5, 0xDEAD);
    Sprite32bpp sprite(source.data(), 3, 2);
    sprite.posX = c.posX;
    sprite.scaleX = sprite.scaleY = c.scale;
    sprite.draw(canvas.layer, Window(canvas.layer));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 8; ++x) {
        // Each axis has its own -1, and either one means that the pixel must keep the background.
        const bool drawn = c.columns[x] >= 0 && c.rows[y] >= 0;
        EXPECT_EQ(canvas.at(x, y), drawn ? tag(c.columns[x], c.rows[y]) : 0xDEADu)
            << "scale " << c.scale << " pos " << c.posX << " at " << x << "," << y;
      }
  }
}

TEST(Sprite32bpp, WindowLargerThanTheTargetStaysInsideIt) {
  const std::vector<uint32_t> source = taggedPicture(16, 16);
  // The first window reaches past the target on all sides, the second lies wholly above it and the
  // third has its bottom above its top. The loop below compares nothing: it only has to finish
  // without touching memory outside the canvas, which a memory checker would report.
  const Window windows[] = {Window(-100, 1000, -100, 1000), Window(-50, -10, 0, 8), Window(3, 2, 0, 8)};
  const float scales[] = {1.0f, 3.0f, 0.25f};
  for (const Window& window : windows) {
    for (float scale : scales) {
      Canvas canvas(8, 6, 0xDEAD);
      Sprite32bpp sprite(source.data(), 16, 16);
      sprite.posX = -4;
      sprite.posY = -5;
      sprite.scaleX = sprite.scaleY = scale;
      sprite.draw(canvas.layer, window);
      sprite.drawAlpha(canvas.layer, window);
    }
  }
  // The first window is cut to the target: the copy covers it exactly.
  Canvas canvas(8, 6, 0xDEAD);
  Sprite32bpp sprite(source.data(), 16, 16);
  sprite.posX = -4;
  sprite.posY = -5;
  sprite.draw(canvas.layer, windows[0]);
  // With the sprite at (-4, -5), target pixel (x, y) shows source pixel (x + 4, y + 5).
  EXPECT_EQ(canvas.at(0, 0), tag(4, 5));
  EXPECT_EQ(canvas.at(7, 5), tag(11, 10));
}

TEST(Sprite32bpp, DrawAlphaBlendsByTheSourceAlphaByte) {
  // alpha 0 keeps, 0xFF copies, 0x80 is level 16.
  const uint32_t source[3] = {0x00FFFFFF, 0xFF123456, 0x80FFFFFF};
  for (float scale : {1.0f, 2.0f}) {
    Canvas canvas(6, 2, 0);
    Sprite32bpp sprite(source, 3, 1);
    sprite.scaleX = sprite.scaleY = scale;
    sprite.drawAlpha(canvas.layer, Window(canvas.layer));
    // At scale 2 each source pixel takes two columns, so source pixel n first appears at column
    // 2n. The 6 x 2 canvas just holds the doubled picture.
    const int step = scale == 2.0f ? 2 : 1;
    EXPECT_EQ(canvas.at(0, 0), 0u) << scale;
    EXPECT_EQ(canvas.at(step, 0), 0xFF123456u) << scale;
    EXPECT_EQ(canvas.at(2 * step, 0), 0x7F7F7Fu) << scale;
  }
}

TEST(Sprite32bpp, DrawLutNeedsA256By256Table) {
  std::vector<uint8_t> bytes(65536);
  // The destination channel picks the table row and the source channel the column, so i >> 8 hands
  // back the destination.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i >> 8);  // keeps the destination channel
  Layer8bpp table(bytes.data(), 256, 256);
  // Also 65536 bytes in total, so checking the size alone would not tell it from a proper table.
  Layer8bpp wrongShape(bytes.data(), 128, 512);
  const uint32_t source[1] = {0x00FFFFFF};
  for (const Layer8bpp* lut : {&table, &wrongShape}) {
    Canvas canvas(1, 1, 0x00102030);
    Sprite32bpp sprite(source, 1, 1);
    sprite.drawLut(canvas.layer, *lut, Window(canvas.layer));
    EXPECT_EQ(canvas.at(0, 0), 0x00102030u);  // the table gives the destination back; the wrong shape draws nothing
  }
  // The loop above ends with the old colour whether the table was used or not. A constant table
  // shows that the lookup takes place. The vector keeps its length, so its storage stays put and
  // table still points at it.
  bytes.assign(65536, 0x44);
  Canvas canvas(1, 1, 0x00102030);
  Sprite32bpp sprite(source, 1, 1);
  sprite.drawLut(canvas.layer, table, Window(canvas.layer));
  EXPECT_EQ(canvas.at(0, 0), 0x00444444u);
}

TEST(SpriteAlpha32bpp, DrawsOnlyTheRowsTheAlphaMapHolds) {
  const std::vector<uint32_t> source(4 * 4, 0x00FFFFFF);
  std::vector<uint8_t> mapBytes(4 * 2, 0xFF);  // two rows of the source's pitch
  // A hole at pixel (1, 0). Its neighbours are drawn, so it does not change the bounding box and
  // needs a check of its own.
  mapBytes[1] = 0;
  uint32_t colorStore[16];
  std::copy(source.begin(), source.end(), colorStore);
  Layer32bpp color(colorStore, 4, 4);
  Layer8bpp alpha(mapBytes.data(), 4, 2);
  // Unscaled, the draw stops after the map's two rows. At scale 2 the picture would fill the 8 x 8
  // canvas, and target rows 4 to 7 would need map rows 2 and 3, which do not exist.
  for (float scale : {1.0f, 2.0f}) {
    Canvas canvas(8, 8, 0);
    SpriteAlpha32bpp sprite;
    sprite.setSources(color, alpha);
    sprite.scaleX = sprite.scaleY = scale;
    sprite.draw(canvas.layer, Window(canvas.layer));
    if (scale == 1.0f) {
      EXPECT_EQ(canvas.changedBox(0), (std::vector<int>{0, 0, 4, 2}));
      EXPECT_EQ(canvas.at(1, 0), 0u);
      EXPECT_EQ(canvas.at(2, 1), 0x00FFFFFFu);
    } else {
      EXPECT_EQ(canvas.changedBox(0), std::vector<int>{});  // a scaled walk that would leave the map draws nothing
    }
  }
}

TEST(Sprite8bpp, DrawsIndicesAndPaletteColours) {
  uint8_t indices[4] = {0, 1, 2, 0};
  Layer8bpp source(indices, 4, 1);
  Color32 palette[256];
  palette[1].set(0xAA000011u);
  palette[2].set(0x00000022u);
  // With 32, index 0 is copied like any other. With 256 it is left out, so the 9 stays at both
  // ends.
  struct Case {
    int render;
    uint8_t expected8[4];
  } cases[] = {{32, {0, 1, 2, 0}}, {256, {9, 1, 2, 9}}};
  for (const Case& c : cases) {
    uint8_t target[4] = {9, 9, 9, 9};
    Layer8bpp layer(target, 4, 1);
    Sprite8bpp sprite(source);
    sprite.render = c.render;
    sprite.draw(layer, Window(layer));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target[x], c.expected8[x]) << c.render;
  }
  // Index 0 is drawn here too: the 7 at both ends must give way to palette entry 0, which the test
  // leaves unset and expects to be 0.
  Canvas canvas(4, 1, 7);
  Sprite8bpp colours(source, palette);
  colours.drawPalette(canvas.layer, Window(canvas.layer));
  EXPECT_EQ(canvas.pixels, (std::vector<uint32_t>{0, 0xAA000011u, 0x22, 0}));  // the whole entry, alpha included
  Canvas untouched(4, 1, 7);
  // Without a palette there is nothing to look the indices up in, so the draw must leave the
  // canvas as it was.
  Sprite8bpp noPalette(source);
  noPalette.drawPalette(untouched.layer, Window(untouched.layer));
  EXPECT_EQ(untouched.pixels, std::vector<uint32_t>(4, 7));
}
