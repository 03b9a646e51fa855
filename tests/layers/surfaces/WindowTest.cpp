/*
 * Checks the fields a window derives from its edges, its outcodes and its clipping against a
 * layer. Edges go in as top, bottom, left, right, but a clipped rectangle lists left, top, right,
 * bottom. Right and bottom lie just outside the window.
 */
#include "layers/surfaces/Window.h"

#include <gtest/gtest.h>

#include <climits>

#include "layers/surfaces/Layer32bpp.h"

TEST(Window, WholeLayerWindow) {
  uint32_t pixels[1];
  Layer32bpp layer(pixels, 641, 400);
  Window w(layer);
  EXPECT_EQ(w.cx, 320);
  EXPECT_EQ(w.cy, 200);
  EXPECT_EQ(w.halfWidth, 320);
  EXPECT_EQ(w.halfHeight, 200);
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.top, 0);
  EXPECT_EQ(w.right, 641);
  EXPECT_EQ(w.bottom, 400);
}

TEST(Window, StartsEmptyAndStoresValuesAsGiven) {
  Window empty;
  EXPECT_EQ(empty.outcode(0, 0), 5);  // nothing is inside an empty window
  Window w(30, 10, -5, -20);           // not ordered: kept as given
  EXPECT_EQ(w.top, 30);
  EXPECT_EQ(w.bottom, 10);
  EXPECT_EQ(w.left, -5);
  EXPECT_EQ(w.right, -20);
  EXPECT_EQ(w.cx, -13);         // -25 >> 1
  EXPECT_EQ(w.halfWidth, -8);   // -15 >> 1
  EXPECT_EQ(w.halfHeight, -10);
  // The edges add up to -1 and differ by 2^32 - 1, which needs more than 32 bits before halving
  // gives INT_MAX.
  w.set(INT_MIN, INT_MAX, INT_MIN, INT_MAX);  // no overflow in the derived fields
  EXPECT_EQ(w.cx, -1);
  EXPECT_EQ(w.halfWidth, INT_MAX);
}

TEST(Window, Outcodes) {
  Window w(10, 20, 100, 200);
  struct Case {
    int x, y, code;
  };
  // The bits add up: 1 for y >= bottom, 2 for y < top, 4 for x >= right, 8 for x < left. So (300,
  // 0) gives 4 + 2 = 6.
  const Case cases[] = {{100, 10, 0}, {200, 20, 5}, {99, 9, 10}, {199, 19, 0}, {150, 9, 2},
                        {150, 20, 1}, {99, 15, 8},  {200, 15, 4}, {300, 0, 6}, {0, 30, 9}};
  for (const Case& c : cases) EXPECT_EQ(w.outcode(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST(Window, ClipToIntersectsWithTheLayer) {
  uint32_t pixels[1];
  Layer32bpp layer(pixels, 320, 200);
  struct Case {
    Window window;
    PixelRect expected;
  };
  const Case cases[] = {
      {Window(0, 200, 0, 320), {0, 0, 320, 200}},
      {Window(-50, 500, -10, 1000), {0, 0, 320, 200}},
      {Window(10, 20, 300, 400), {300, 10, 320, 20}},
      {Window(10, 20, 400, 500), {}},   // right of the layer
      {Window(30, 10, 0, 320), {}},     // bottom above top
      {Window(), {}},
  };
  for (const Case& c : cases) {
    PixelRect r = c.window.clipTo(layer);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}
