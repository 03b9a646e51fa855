/*
 * Draws hand-made projected polygons and edges into a 32 x 24 target and compares the pixels, for
 * the painter drawing, the depth-buffer drawing and the edges. A test adds records to the shared
 * polygon lists, calls a drawing function, which finds each polygon's style through its material
 * pointer, and then reads the pixel vector. Drawing does not empty the lists: resetCounts starts a
 * new scene, and without it the earlier polygons are drawn again. Polygons hold the address of
 * their style, so a style must live until the drawing call returns. The last test leaves the
 * fixture aside and checks with random input that nothing is written outside the window.
 */
#include "engine3d/raster/PolygonDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Repository.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/raster/DrawFixture.h"
#include "engine3d/raster/FpuPrecision.h"
#include "engine3d/raster/PolygonLists.h"
#include "engine3d/raster/Quality.h"
#include "layers/PixelTestSupport.h"
#include "layers/surfaces/Color32.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Zbuffer.h"
#include "support/HeapAllocationCount.h"

namespace {

class PolygonDraw : public DrawFixture {
 protected:
  // The styleBehind lookup reads a DrawStyle where the polygon's material pointer leads. Polygons
  // drawn this way must therefore carry the address of a style and not of a real Material.
  void paint() { drawPolygonsPainter32(target_, window_, styleBehind); }
  void fill(uint32_t value) { std::fill(pixels_.begin(), pixels_.end(), value); }
};

DrawStyle gouraudStyle(int render = 32) {
  DrawStyle s;
  s.draws = true;
  s.style = MaterialStyle::gouraud32bpp;
  s.render = render;
  return s;
}

// A 256 x 256 map: columns 0..127 `left`, 128..255 `right`.
constexpr int32_t styleNumber(MaterialStyle style) { return static_cast<int32_t>(style); }

std::vector<uint32_t> halvesMap(uint32_t left, uint32_t right) {
  std::vector<uint32_t> map(65536);
  // The low 8 bits of the index are the column and the rest the row, so the test on 128 splits
  // each row in the middle.
  for (uint32_t i = 0; i < 65536; ++i) map[i] = (i & 255) < 128 ? left : right;
  return map;
}

}  // namespace

TEST_F(PolygonDraw, FlatQuadCoversTheColumnsWhoseCentresLieInside) {
  const DrawStyle flat = flatColorStyle();
  // Pixel centres lie at .5, so the span 10 to 20 holds the centres 10.5 to 19.5, which are
  // columns 10 to 19. Rows follow the same rule.
  addRect(flat, 10.0f, 10.0f, 20.0f, 20.0f, 0x00ABCDEF);
  paint();
  expectRect(0x00ABCDEF, 10, 10, 20, 20);
}

TEST_F(PolygonDraw, ACentreOnTheStartIsDrawnAndOneOnTheEndIsNot) {
  // From 10.5 to 20.5, the centre of column 10 lies on the start and counts, while that of column
  // 20 lies on the end and does not. Moved to 10.51 .. 20.51, column 10 drops out and column 20
  // comes in, giving 11 .. 20.
  struct Case {
    float from, to;
    int first, stop;
  } cases[] = {
      {10.5f, 20.5f, 10, 20},
      {10.51f, 20.51f, 11, 21},
      {10.49f, 20.49f, 10, 20},
  };
  for (const Case& c : cases) {
    fill(0);
    // Without this the rectangles of earlier cases would be drawn again and cover columns this
    // case must leave empty.
    polygonBuffers().resetCounts();
    const DrawStyle flat = flatColorStyle();
    addRect(flat, c.from, c.from, c.to, c.to, 7);
    paint();
    expectRect(7, c.first, c.first, c.stop, c.stop);
  }
}

TEST_F(PolygonDraw, PolygonsThatCoverNoPixelCentreDrawNothing) {
  // All the polygons go into one scene, so a single stray pixel from one of them fails the test.
  // The sliver spans x 10.0 to 10.4 at its widest and so does not reach the centre of column 10 at
  // 10.5.
  const DrawStyle flat = flatColorStyle();
  // The corners the other way round.
  addPolygon(flat, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 7);
  // Every corner on one row.
  addPolygon(flat, {{2, 5}, {4, 5.2f}, {9, 5.4f}}, 7);
  // One corner, two corners.
  addPolygon(flat, {{3, 3}}, 7);
  addPolygon(flat, {{3, 3}, {3, 9}}, 7);
  // A sliver between two pixel centres.
  addPolygon(flat, {{10.0f, 2}, {10.2f, 20}, {10.4f, 2}}, 7);
  // Every corner on one line.
  addPolygon(flat, {{4, 4}, {8, 8}, {12, 12}, {6, 6}}, 7);
  paint();
  // The inside rectangle is empty, so expectRect asks for the background value at each pixel.
  expectRect(0, 0, 0, 0, 0);
}

TEST_F(PolygonDraw, CollinearFirstCornersTakeTheNextPlaneOfThree) {
  // Red grows by 16 per pixel from column 10; the first three corners lie on
  // the left edge.
  const DrawStyle gouraud = gouraudStyle();
  // The first three corners share x = 10 and span no area, so no gradient can be computed from
  // them; a later corner has to be used. Between x 10 and 20 red climbs from 0 to 160, and column
  // 13 gets 48, the value at x 13 and not at its centre.
  addPolygon(gouraud, {{10, 10, 0}, {10, 15, 0}, {10, 20, 0}, {20, 20, 160}, {20, 10, 160}});
  paint();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
      ASSERT_EQ(at(x, y), inside ? static_cast<uint32_t>(16 * (x - 10)) << 16 : 0u) << x << ", " << y;
    }
}

TEST_F(PolygonDraw, PixelsLandOnlyInsideTheWindowsPartOfTheTarget) {
  const DrawStyle gouraud = gouraudStyle(), flat = flatColorStyle();
  struct Case {
    // The window takes its bounds as top, bottom, left, right: Window(5, 15, 6, 14) admits rows 5
    // to 14 and columns 6 to 13. The expected bounds in the last four fields are given as x first,
    // then y.
    Window window;
    float left, top, right, bottom;
    int x0, y0, x1, y1;
  } cases[] = {
      {Window(5, 15, 6, 14), 0, 0, 32, 24, 6, 5, 14, 15},
      {Window(-10, 100, -10, 100), -50, -50, 50, 50, 0, 0, kWidth, kHeight},
      {Window(0, kHeight, 0, kWidth), -1e9f, -1e9f, 1e9f, 1e9f, 0, 0, kWidth, kHeight},
      // Left edges whose 16.16 positions lie past 2^51 and just inside it.
      {Window(0, kHeight, 0, kWidth), -1e13f, 2, 10.5f, 9, 0, 2, 10, 9},
      {Window(0, kHeight, 0, kWidth), -3e10f, 2, 10.5f, 9, 0, 2, 10, 9},
      {Window(40, 60, 40, 60), 0, 0, 32, 24, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    fill(0);
    polygonBuffers().resetCounts();
    // Red = 4 * x + 8, so a cut span starts at its own column's value; the
    // huge rectangle is flat (its red would not be exact in floats).
    const bool huge = c.left < -1000.0f;
    if (huge)
      addRect(flat, c.left, c.top, c.right, c.bottom, 1);
    else
      addPolygon(gouraud, {{c.left, c.top, 4 * c.left + 8},
                           {c.left, c.bottom, 4 * c.left + 8},
                           {c.right, c.bottom, 4 * c.right + 8},
                           {c.right, c.top, 4 * c.right + 8}});
    // The window of the case is passed here, whereas paint() would use the fixture's window over
    // the whole target.
    drawPolygonsPainter32(target_, c.window, styleBehind);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        // In the first case the polygon starts at column 0 and the window at column 6, where red
        // must be 4 * 6 + 8 = 32. A span that started its gradient afresh at the window's edge
        // would show 8.
        const uint32_t colour = huge ? 1u : static_cast<uint32_t>(4 * x + 8) << 16;
        ASSERT_EQ(at(x, y), inside ? colour : 0u) << x << ", " << y;
      }
  }
}

TEST_F(PolygonDraw, Texture32ByRenderValue) {
  // Columns 0..7 take texels of the left half (0), 8..15 of the right half.
  const std::vector<uint32_t> map = halvesMap(0, 0x00404040);
  const uint32_t bg = 0x00020202;
  // Adding 256 to a render value keeps the operation but skips texels of 0: 288 copies like 32,
  // yet leaves the background in the left half. Render 33 adds, 0x02 + 0x40 = 0x42, and 16 takes
  // the mean, (0x02 + 0x40) / 2 = 0x21. Values that name no operation leave the target as it was.
  struct Case {
    int render;
    uint32_t left, right;
  } cases[] = {
      {32, 0, 0x00404040},         {288, bg, 0x00404040},       {289, bg, 0x00424242},
      {16, 0x00010101, 0x00212121}, {33, bg, 0x00424242},        {35, bg, 0x00424242},
      {0, bg, bg},                  {36, bg, bg},                {1000, bg, bg},
      {544, 0, 0x00404040},  // low 8 bits 32 without the key flag: operator 32
  };
  for (const Case& c : cases) {
    fill(bg);
    polygonBuffers().resetCounts();
    DrawStyle texture;
    texture.draws = true;
    texture.style = MaterialStyle::texture32bpp;
    texture.render = c.render;
    texture.map32 = map.data();
    // The 256 texels over 16 columns make 16 per column, so column 7 reads texel 112 in the left
    // half and column 8 reads texel 128 in the right half.
    addPolygon(texture, {{0, 0, 0, 0}, {0, 4, 0, 64}, {16, 4, 256, 64}, {16, 0, 256, 0}});
    paint();
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t expected = x < 8 ? c.left : x < 16 ? c.right : bg;
      ASSERT_EQ(at(x, 2), expected) << "render " << c.render << " column " << x;
      // The polygon ends at y 4, so row 4 is the first one below it and must keep the background.
      ASSERT_EQ(at(x, 4), bg);
    }
  }
}

// The texture styles leave a2 and a3 of their projected vertices unwritten,
// so those hold what the frame before left there: a dual-texture polygon
// whose second map coordinate is not finite, then a textured square over the
// same vertex records. Only the gradients the filler reads decide whether
// it draws.
TEST_F(PolygonDraw, AttributesAStyleLeavesUnwrittenDecideNothing) {
  std::vector<uint32_t> map(65536, 0x00123456);
  DrawStyle dual;
  dual.draws = true;
  dual.style = MaterialStyle::dualTexture32bpp;
  DrawStyle texture;
  texture.draws = true;
  texture.style = MaterialStyle::texture32bpp;
  texture.render = 32;
  texture.map32 = map.data();
  // Camera-space square at z = 1 over screen columns 8..24 and rows 6..18.
  auto square = [](MeshVertex (&corners)[4], float i, const DrawStyle& style) {
    // At z = 1 half the target's size corresponds to 1.0, so 0.5 is 8 columns or 6 rows away from
    // the middle at (16, 12).
    const float xy[4][2] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
    // The polygon is returned by value, but its corner pointers lead into the caller's array,
    // which therefore has to outlive its use.
    MeshPolygon polygon;
    polygon.material = const_cast<Material*>(asMaterial(style));
    polygon.count = 4;
    for (int k = 0; k < 4; ++k) {
      corners[k] = MeshVertex{};
      corners[k].position = {xy[k][0], xy[k][1], 1.0f};
      corners[k].i = i;
      polygon.vertices[k] = &corners[k];
    }
    return polygon;
  };
  PainterPolygonList list(styleBehind);
  MeshVertex first[4], second[4];
  list.reset();
  list.setViewport(window_);
  stepFrameStamp();
  list.addPolygon(square(first, NAN, dual));
  // Guards the premise of the test: had the first frame left no NaN in this record, the second
  // could pass without proving anything. The first frame is never drawn.
  ASSERT_TRUE(std::isnan(polygonBuffers().vertices[0].a[2]));
  // After the reset the next vertices go into the same records again, so the NaN is still in a[2]
  // when the textured square arrives.
  list.reset();
  list.setViewport(window_);
  stepFrameStamp();
  list.addPolygon(square(second, 0.0f, texture));
  fill(0);
  list.draw32(target_);
  expectRect(0x00123456, 8, 6, 24, 18);
}

TEST_F(PolygonDraw, RenderValuesOfTheOtherStyles) {
  const uint32_t bg = 0x00020202;
  // The rectangles carry zero attributes, so the gouraud style paints colour 0 whatever the
  // polygon's colour field says. Render 288 must store that 0, since gouraud has no key; a skipped
  // pixel would show the background.
  struct Case {
    DrawStyle style;
    uint32_t colour, expected;
  } cases[] = {
      {gouraudStyle(288), 0, 0},   // a copy: no key
      {gouraudStyle(0), 0, bg},    // keeps
      {gouraudStyle(36), 0, bg},   // names no operation
      {flatColorStyle(36), 0x00101010, bg},
      {flatColorStyle(-1), 0x00101010, bg},
      {flatColorStyle(288), 0x00101010, 0x00101010},
      {flatColorStyle(33), 0x00101010, 0x00121212},
  };
  for (const Case& c : cases) {
    fill(bg);
    polygonBuffers().resetCounts();
    addRect(c.style, 2, 2, 6, 6, c.colour);
    paint();
    EXPECT_EQ(at(3, 3), c.expected) << "style " << static_cast<int>(c.style.style) << " render " << c.style.render;
    EXPECT_EQ(at(7, 7), bg);
  }
}

TEST_F(PolygonDraw, MaterialsLackingTheirLayersDrawNothing) {
  std::vector<uint32_t> map128(128 * 128, 5), map256(65536, 5);
  Layer32bpp small(map128.data(), 128, 128), right(map256.data(), 256, 256);
  // The short layer covers 32 x 23 = 736 elements, fewer than the 768 pixels of the target, so a
  // pattern read by pixel index could run past its end.
  std::vector<uint32_t> pattern(kWidth * kHeight, 9), shortPattern(kWidth * kHeight - 1, 9);
  Layer32bpp patternLayer(pattern.data(), kWidth, kHeight), shortLayer(shortPattern.data(), kWidth, kHeight - 1);
  std::vector<uint8_t> bytes(65536, 1);
  Layer8bpp lut(bytes.data(), 256, 256);
    // The expected result depends on what resolveDrawStyle finds: a 256 x 256 map of 32 bits for
    // texture32bpp, in addition a table for the blend, and a map of another size only for the
    // anysize style. Style number 13 is rejected even with a fitting map.
    struct Case {
    DrawStyle style;
    bool draws;
  } cases[] = {
      {resolveDrawStyle(styleNumber(MaterialStyle::texture32bpp), 32, true, &right, nullptr, nullptr), true},
      {resolveDrawStyle(styleNumber(MaterialStyle::texture32bpp), 32, true, &small, nullptr, nullptr), false},
      {resolveDrawStyle(styleNumber(MaterialStyle::texture32bpp), 32, true, nullptr, nullptr, nullptr), false},
      {resolveDrawStyle(styleNumber(MaterialStyle::texture32bpp), 32, true, &lut, nullptr, nullptr), false},  // an 8-bit map
      {resolveDrawStyle(styleNumber(MaterialStyle::texture32bppBlend), 32, true, &right, nullptr, nullptr), false},
      {resolveDrawStyle(styleNumber(MaterialStyle::texture32bppBlend), 32, true, &right, nullptr, &lut), true},
      {resolveDrawStyle(styleNumber(MaterialStyle::textureAnysize32bpp), 32, true, &small, nullptr, nullptr), true},
      {resolveDrawStyle(styleNumber(MaterialStyle::flatPattern32bpp), 32, true, &patternLayer, nullptr, nullptr), true},
      {resolveDrawStyle(styleNumber(MaterialStyle::flatPattern32bpp), 32, true, &shortLayer, nullptr, nullptr), false},
      {resolveDrawStyle(styleNumber(MaterialStyle::gouraud32bpp), 32, true, nullptr, nullptr, nullptr), true},
      {resolveDrawStyle(13, 32, true, &right, nullptr, nullptr), false},
  };
  const uint32_t bg = 0xEEEEEEEE;
  for (const Case& c : cases) {
    fill(bg);
    polygonBuffers().resetCounts();
    addRect(c.style, 2, 2, 6, 6, 3);
    paint();
    // Only whether the pixel changed matters here; the values the styles produce are checked by
    // other tests.
    EXPECT_EQ(at(3, 3) != bg, c.draws) << "style " << static_cast<int>(c.style.style);
  }
}

TEST_F(PolygonDraw, PatternsAreReadAtTheTargetsPixelIndex) {
  std::vector<uint32_t> pattern(kWidth * kHeight + 7);
  // Each element holds its own index, so the drawn value tells which element was read.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint32_t>(i);
  Layer32bpp layer(pattern.data(), kWidth + 1, kHeight);  // more elements than the target
  const DrawStyle style = resolveDrawStyle(styleNumber(MaterialStyle::flatPattern32bpp), 32, true, &layer, nullptr, nullptr);
  addRect(style, 2, 3, 6, 7);
  paint();
  // Pixel (2, 3) reads element 3 * 32 + 2 = 98. Stepping by the layer's own width of 33 would give
  // 101.
  EXPECT_EQ(at(2, 3), static_cast<uint32_t>(3 * kWidth + 2));
  EXPECT_EQ(at(5, 6), static_cast<uint32_t>(6 * kWidth + 5));
}

// One hand-worked pixel per style: a 16 x 4 rectangle at w 1 whose u runs
// 0..256 texels across (16 per pixel) and v 0..64 down (16 per row). Values
// are taken at column 3 itself and at row 2's centre (y 2.5), so pixel
// (3, 2) samples u 48, v 40: texel 40 * 256 + 48 of a 256 x 256 map.
TEST_F(PolygonDraw, OneWorkedPixelPerStyle) {
  constexpr uint32_t kTexel = 40 * 256 + 48;
  std::vector<uint32_t> map32(65536, 0), anysize(64 * 32), lut32(65536);
  std::vector<uint8_t> map8(65536, 0), light(65536, 0), lut8(65536), pattern8(kWidth * kHeight);
  // Every other texel of this map and of the light map is 0, so sampling a neighbour gives a
  // visibly different result.
  map8[kTexel] = 0x5A;
  light[kTexel] = 0x07;
  // The table index is row * 256 + column, and the entry is their sum cut to a byte.
  for (uint32_t i = 0; i < 65536; ++i) lut8[i] = static_cast<uint8_t>((i >> 8) + (i & 255));
  // Keeps the 16-bit index in the low half of the entry, so the pixel shows which row and column
  // were looked up. With light 0x07 and map 0x5A, 0x00F0075A comes out.
  for (uint32_t i = 0; i < 65536; ++i) lut32[i] = 0x00F00000 | i;
  for (uint32_t i = 0; i < anysize.size(); ++i) anysize[i] = i;
  for (size_t i = 0; i < pattern8.size(); ++i) pattern8[i] = static_cast<uint8_t>(i);
  // Byte 2 * kWidth + 3 of the target: the top byte of pixel 16 of row 0.
  auto byteAt = [this] { return at(kWidth / 2 + 0, 0) >> 24; };
  struct Case {
    MaterialStyle style;
    uint32_t texel32;  // map32[kTexel]
    float intensity;   // a2 at every corner
    bool anysizeMap;
    uint32_t pixel;    // at (3, 2), or the byte for the 8-bit styles
  } cases[] = {
      {MaterialStyle::texture8bpp, 0, 0, false, 0x5A},
      {MaterialStyle::texture32bppBlend, 0x00102030, 0, false, 0x00112131},  // lut8[d * 256 + t] = d + t over 1s
      {MaterialStyle::offsets32bpp, 0xFFFFFFFF, 0, false, 2 * kWidth + 2},  // the pixel to the left
      {MaterialStyle::textureAnysize32bpp, 0, 0, true, 19 * 64 + 11},       // u 3 * 63 / 16, v 2.5 * 31 / 4
      {MaterialStyle::dualTexture32bpp, 0, 0, false, 0x00F0075A},
      {MaterialStyle::textureGouraud32bpp, 0, 200, false, 0x00F0C85A},     // intensity 200 is the row
      {MaterialStyle::gouraud8bpp, 0, 200, false, 200},
      {MaterialStyle::flatPattern8bpp, 0, 0, false, 2 * kWidth + 3},
  };
  for (const Case& c : cases) {
    const bool bytes = c.style == MaterialStyle::texture8bpp || c.style == MaterialStyle::gouraud8bpp ||
                       c.style == MaterialStyle::flatPattern8bpp;
    const bool offsets = c.style == MaterialStyle::offsets32bpp;
    // The offsets style gets a target in which each pixel holds its own index, so the result names
    // the pixel it was fetched from: texel 0xFFFFFFFF acts as -1, and pixel 67 receives 66. Byte
    // styles start from 0 so that a written byte stands out.
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = bytes ? 0 : offsets ? static_cast<uint32_t>(i) : 0x01010101;
    polygonBuffers().resetCounts();
    map32[kTexel] = c.texel32;
    DrawStyle style;
    style.draws = true;
    style.style = c.style;
    style.map32 = c.anysizeMap ? anysize.data() : map32.data();
    style.mapWidth = 64;
    style.mapHeight = 32;
    style.map8 = map8.data();
    style.back8 = c.style == MaterialStyle::flatPattern8bpp ? pattern8.data() : light.data();
    style.lut8 = lut8.data();
    style.lut32 = lut32.data();
    style.patternElements = pattern8.size();
    // The anysize map is 64 x 32, so its coordinates end at 63 and 31. At the sampled pixel u is
    // 11.8 and v 19.4, both cut down to whole texels.
    const float u = c.anysizeMap ? 63.0f : 256.0f, v = c.anysizeMap ? 31.0f : 64.0f;
    const float i = c.intensity;
    // a2, a3 repeat the map coordinates for the lightmap, unless a2 is an intensity.
    const float a2l = i != 0 ? i : 0, a2r = i != 0 ? i : u;
    // The map coordinates sit in a0 and a1. The last two attributes carry either the second map's
    // coordinates or a constant intensity, depending on the style.
    addPolygon(style, {{0, 0, 0, 0, a2l, 0}, {0, 4, 0, v, a2l, v}, {16, 4, u, v, a2r, v}, {16, 0, u, 0, a2r, 0}});
    paint();
    EXPECT_EQ(bytes ? byteAt() : at(3, 2), c.pixel) << "style " << static_cast<int>(c.style);
  }
}

TEST_F(PolygonDraw, EightBitStylesWriteBytesAtThePixelIndex) {
  DrawStyle flat8;
  flat8.draws = true;
  flat8.style = MaterialStyle::flatColor8bpp;
  // Only the low byte of the colour, 0xCC, is stored. Pixels 32 to 35 become bytes 32 to 35, which
  // together make up the 32-bit pixel 32 / 4 = 8 of row 0.
  addRect(flat8, 0, 1, 4, 2, 0x123456CC);
  paint();
  // Row 1, columns 0..3: bytes kWidth .. kWidth + 3, the first pixel of row 0's second quarter.
  EXPECT_EQ(at(kWidth / 4, 0), 0xCCCCCCCCu);
  EXPECT_EQ(at(kWidth / 4 + 1, 0), 0u);
  EXPECT_EQ(at(0, 1), 0u);
}

TEST_F(PolygonDraw, EqualKeysKeepTheirOrderAndThePainterDrawsFarToNear) {
  const DrawStyle flat = flatColorStyle();
  addRect(flat, 0, 0, 10, 10, 1, 0.5f);   // near
  addRect(flat, 5, 5, 15, 15, 2, 0.25f);  // far, submitted later
  addRect(flat, 20, 0, 30, 10, 3, 0.25f);
  addRect(flat, 20, 0, 30, 10, 4, 0.25f);  // the same key: drawn after 3
  // The keys are 16380 for w 0.5 and 8190 for w 0.25. Ascending order gives 2, 3, 4 and then 1, so
  // the near rectangle covers the far one although it was added first.
  paint();
  EXPECT_EQ(at(7, 7), 1u);
  EXPECT_EQ(at(12, 12), 2u);
  EXPECT_EQ(at(25, 5), 4u);
  const PolygonBuffers& b = polygonBuffers();
  // The list itself is left in drawing order, which the following checks read back.
  ASSERT_EQ(b.polygons.count(), 4);
  EXPECT_EQ(b.polygons[0].color, 2u);
  EXPECT_EQ(b.polygons[1].color, 3u);
  EXPECT_EQ(b.polygons[2].color, 4u);
  EXPECT_EQ(b.polygons[3].color, 1u);
}

TEST_F(PolygonDraw, DepthSortKeysAreTheLow16BitsOfTheScaledDepthSum) {
  const DrawStyle flat = flatColorStyle();
  // Keys: 10920 * 3 * w = 32760 (w 1), 16380 (w 0.5), 3 (w 1 / 10920 over three corners).
  addRect(flat, 0, 0, 1, 1, 1, 1.0f);
  addRect(flat, 0, 0, 1, 1, 2, 0.5f);
  addRect(flat, 0, 0, 1, 1, 3, 1.0f / 10920.0f);
  // Sorting runs on its own here, so the keys can be read without drawing anything.
  depthSort();
  const PolygonBuffers& b = polygonBuffers();
  EXPECT_EQ(b.polygons[0].color, 3u);
  EXPECT_EQ(b.polygons[1].color, 2u);
  EXPECT_EQ(b.polygons[2].color, 1u);
  EXPECT_EQ(b.sortKeys[0], 3u);
  // 10920 * (1 + 1 + 1) = 32760, with only three corners in the sum although the rectangle has
  // four.
  EXPECT_EQ(b.sortKeys[2], 32760u);
}

class ZbufferDraw : public PolygonDraw {
 protected:
  ZbufferDraw() : depthWords_(kWidth * kHeight, 0), depthLayer_(depthWords_.data(), kWidth, kHeight), zbuffer_(depthLayer_) {
    // The tag fills the top byte of each depth word, above the 24 bits of depth. Cleared words are
    // 0 and so lie below any word with this tag, which lets the first polygon through.
    zbuffer_.frameTag = 0x02000000;
  }
  void drawDepth() { drawPolygonsZbuffer32(target_, window_, zbuffer_, styleBehind); }

  // The order of these members matters: the layer is built on the data of the vector and the depth
  // buffer on the layer, and members are constructed in the order of declaration.
  std::vector<uint32_t> depthWords_;
  Layer32bpp depthLayer_;
  Zbuffer zbuffer_;
};

TEST_F(ZbufferDraw, SolidPolygonsHideByDepthWhateverTheirOrder) {
  const DrawStyle solid = flatColorStyle();
  for (bool nearFirst : {true, false}) {
    fill(0);
    // Words left from the first round would already hide the far rectangle in the second, and the
    // reversed order would not be tested.
    std::fill(depthWords_.begin(), depthWords_.end(), 0);
    polygonBuffers().resetCounts();
    if (nearFirst) addRect(solid, 0, 0, 10, 10, 1, 0.5f);
    addRect(solid, 5, 5, 15, 15, 2, 0.25f);
    if (!nearFirst) addRect(solid, 0, 0, 10, 10, 1, 0.5f);
    drawDepth();
    EXPECT_EQ(at(7, 7), 1u);
    EXPECT_EQ(at(12, 12), 2u);
    // Depth is w * 2^24 under the tag: 0.5 gives 0x800000 and 0.25 gives 0x400000.
    EXPECT_EQ(depthWords_[7 * kWidth + 7], 0x02800000u);
    EXPECT_EQ(depthWords_[12 * kWidth + 12], 0x02400000u);
  }
}

TEST_F(ZbufferDraw, OtherPolygonsAreTestedWithoutWritingDepth) {
  const DrawStyle solid = flatColorStyle(32, true), glass = flatColorStyle(32, false);
  addRect(solid, 0, 0, 20, 20, 1, 0.5f);
  addRect(glass, 0, 0, 4, 4, 2, 0.75f);    // in front of the solid one: shows
  addRect(glass, 6, 0, 10, 4, 3, 0.25f);   // behind it: hidden
  addRect(glass, 22, 0, 28, 6, 4, 0.75f);  // two others overlapping: both show,
  addRect(glass, 25, 3, 31, 9, 5, 0.25f);  // the farther drawn last
  drawDepth();
  EXPECT_EQ(at(2, 2), 2u);
  EXPECT_EQ(at(8, 2), 1u);
  EXPECT_EQ(at(23, 1), 4u);
  EXPECT_EQ(at(30, 8), 5u);
  // Rectangle 5 lies behind rectangle 4 here and still covers it, because 4 stored no depth that
  // could hide it.
  EXPECT_EQ(at(26, 4), 5u);
  // Still the depth of the solid rectangle. The one drawn in front at w 0.75 would have stored
  // 0x02C00000.
  EXPECT_EQ(depthWords_[2 * kWidth + 2], 0x02800000u);
  EXPECT_EQ(depthWords_[1 * kWidth + 23], 0u);
}

TEST_F(ZbufferDraw, AQuadOnTheNearPlaneKeepsTheFrameTag) {
  const DrawStyle solid = flatColorStyle();
  addRect(solid, 0, 0, 4, 4, 1, 1.0f);
  drawDepth();
  // At w 1 the scaled depth is 2^24, one more than 24 bits hold. Added to the tag it would carry
  // and give 0x03000000, a word of the next frame, so it is held at 0xFFFFFF.
  EXPECT_EQ(depthWords_[0], 0x02FFFFFFu);
  // Next frame: anything of the new tag is in front of it.
  zbuffer_.frameTag = 0x03000000;
  polygonBuffers().resetCounts();
  addRect(solid, 0, 0, 4, 4, 2, 0.01f);
  drawDepth();
  // At w 0.01 the word is about 0x03028F5C, above the stored 0x02FFFFFF although the quad lies
  // much farther away. A higher tag therefore makes clearing the buffer between these two frames
  // unnecessary.
  EXPECT_EQ(at(1, 1), 2u);
}

TEST_F(ZbufferDraw, ADepthLayerSmallerThanTheTargetDrawsNothing) {
  std::vector<uint32_t> words(kWidth * kHeight - 1, 0), more(kWidth * (kHeight + 1), 0);
  Layer32bpp smallLayer(words.data(), kWidth, kHeight - 1), largeLayer(more.data(), kWidth, kHeight + 1);
  Zbuffer small(smallLayer), large(largeLayer);
  const DrawStyle solid = flatColorStyle();
  addRect(solid, 0, 0, 32, 24, 1, 0.5f);
  drawPolygonsZbuffer32(target_, window_, small, styleBehind);
  expectRect(0, 0, 0, 0, 0);
  // The rectangle is still in the lists, so this call draws it again without adding it.
  drawPolygonsZbuffer32(target_, window_, large, styleBehind);
  expectRect(1, 0, 0, kWidth, kHeight);
  // Index 767 belongs to the last pixel of the target. The extra row of the larger layer starts at
  // 768 and must stay untouched.
  EXPECT_EQ(more[kWidth * kHeight - 1], 0x00800000u);
  EXPECT_EQ(more[kWidth * kHeight], 0u);
}

TEST_F(PolygonDraw, EdgesComeLastEdgeFirst) {
  Color32 shades[32];
  // Entry k holds k + 1, so the value of a pixel tells which entry of the ramp it took.
  for (int k = 0; k < 32; ++k) shades[k].set(static_cast<uint32_t>(k + 1));
  PolygonBuffers& b = polygonBuffers();
  // Edges keep the address returned here, so the vertex list must not move its records while more
  // are added.
  auto vertex = [&b](float x, float y) {
    ProjectedVertex& v = b.vertices.add();
    v = ProjectedVertex{x, y, 0, {}, 1.0f};
    return &v;
  };
  // A row through (8, 5) at its centre line, then a column beside it: the
  // row is drawn last, so it holds the crossing.
  b.edges.add() = ProjectedEdge{vertex(2.0f, 5.0f), vertex(20.0f, 5.0f)};
  b.edges.add() = ProjectedEdge{vertex(8.5f, 1.0f), vertex(8.5f, 12.0f)};
  drawEdges(target_, window_, shades, 32);
  // The row passes exactly through the line y 5 and takes the last entry, 32. The column at x 8.5
  // lies halfway between two columns, so the check below finds the middle of the ramp, 16.
  EXPECT_EQ(at(8, 5), 32u);
  EXPECT_EQ(at(8, 9), 16u);
  // Render values naming no operation, or no ramp, draw nothing.
  fill(0);
  drawEdges(target_, window_, shades, 36);
  drawEdges(target_, window_, nullptr, 32);
  expectRect(0, 0, 0, 0, 0);
  // Render 0 keeps what lies under the edges.
  fill(0x55);
  drawEdges(target_, window_, shades, 0);
  // Value and background are both 0x55, so the whole target has to be unchanged.
  expectRect(0x55, 0, 0, 0, 0, 0x55);
}

TEST_F(PolygonDraw, LowQualityDrawsTheSamePixelsAndRestoresTheControlWord) {
  const DrawStyle gouraud = gouraudStyle();
  addPolygon(gouraud, {{1.3f, 0.7f, 10, 20, 30, 0, 0.9f}, {3.1f, 20.2f, 200, 0, 0, 0, 0.3f},
                       {29.6f, 13.1f, 0, 90, 250, 0, 0.5f}});
  paint();
  const std::vector<uint32_t> first = pixels_;
  const uint16_t before = fpuControlWord();
  setLowQuality();
  fill(0);
  // The triangle is still in the lists, so the second drawing starts from the same records and the
  // two pictures can be compared pixel by pixel.
  paint();
  // Low quality is a shared setting and is switched off before the checks, so it does not leak
  // into later tests if one fails.
  resetLowQualityForTests();
  EXPECT_EQ(pixels_, first);
  EXPECT_EQ(fpuControlWord(), before);
}

TEST_F(PolygonDraw, AFrameMakesNoHeapAllocation) {
  const DrawStyle flat = flatColorStyle(), glass = flatColorStyle(16, false);
  // The depths fall as i grows, so the list arrives near to far and the painter has to reorder it.
  // Solid and other polygons alternate, which gives both passes of the depth drawing some work.
  for (int i = 0; i < 20; ++i) addRect(i % 2 ? flat : glass, i, 0, i + 8.0f, 20, static_cast<uint32_t>(i), 0.5f / (i + 1));
  std::vector<uint32_t> words(kWidth * kHeight, 0);
  Layer32bpp depthLayer(words.data(), kWidth, kHeight);
  Zbuffer zbuffer(depthLayer);
  Color32 shades[32];
  // The vector, the layer and the depth buffer are set up before the counter is read, so only the
  // drawing calls are measured.
  const long before = heapAllocations();
  paint();
  drawPolygonsZbuffer32(target_, window_, zbuffer, styleBehind);
  drawEdges(target_, window_, shades, 32);
  EXPECT_EQ(heapAllocations(), before);
}

namespace {
// Goes through the real lookup: drawWith passes no styleBehind, so the drawing reads actual
// materials and the layers they hold. The repository is shared by all tests and is therefore
// emptied before and after each one.
class MaterialDraw : public PolygonDraw {
 protected:
  MaterialDraw() { repository().resetForTests(); }
  ~MaterialDraw() override { repository().resetForTests(); }
  // The layer works on the caller's pixels and makes no copy, so the vector has to stay alive
  // while materials using the name are drawn.
  static void insertLayer32(const std::string& name, uint32_t* pixels, int width, int height) {
    repository().insert(
        std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(pixels, width, height)), name);
  }
  void drawWith(Material& material) {
    fill(0);
    polygonBuffers().resetCounts();
    // addRect needs some style, but its address is replaced by the real material before drawing,
    // so the placeholder is not read.
    ProjectedPolygon& p = addRect(placeholder_, 2, 2, 6, 6, 0x77);
    p.material = &material;
    drawPolygonsPainter32(target_, window_);
  }
  const DrawStyle placeholder_ = flatColorStyle();
};
}  // namespace

TEST_F(MaterialDraw, TheMaterialsStyleRenderAndLayersDecide) {
  std::vector<uint32_t> map256(65536, 0x00030303), map128(128 * 128, 0x00050505);
  insertLayer32("map", map256.data(), 256, 256);
  insertLayer32("small", map128.data(), 128, 128);
  Material material;  // flatColor32bpp, render 32
  drawWith(material);
  EXPECT_EQ(at(3, 3), 0x77u);
  material.render = 33;  // seven-bit add over 0
  drawWith(material);
  // The seven-bit add drops the lowest bit of each channel: 0x77 becomes 0x76 even over a
  // background of 0.
  EXPECT_EQ(at(3, 3), 0x76u);
  material.render = 32;
  material.style = MaterialStyle::texture32bpp;
  drawWith(material);
  EXPECT_EQ(at(3, 3), 0u);  // no map yet
  material.map.hold<Layer32bpp>("map");
  drawWith(material);
  EXPECT_EQ(at(3, 3), 0x00030303u);
  material.map.hold<Layer32bpp>("small");  // not 256 x 256
  drawWith(material);
  EXPECT_EQ(at(3, 3), 0u);
  // The map that was refused a moment ago is now accepted, as this style takes the size from the
  // layer.
  material.style = MaterialStyle::textureAnysize32bpp;
  drawWith(material);
  EXPECT_EQ(at(3, 3), 0x00050505u);
}

// Polygons of every style with corners anywhere (far outside, on top of each
// other, not finite), drawn both ways through a window that may pass the
// target: nothing is written outside the target's part of the window, and
// the depth buffer only under it. Keyed by case number.
TEST(PolygonDrawBounds, NoPixelLandsOutsideTheWindowsPartOfTheTarget) {
  constexpr int kW = 24, kH = 16, kMargin = 64;
  // The target sits in the middle of a larger block, with 64 words before and after it. A write
  // slightly past either end lands in memory the test owns and can check.
  std::vector<uint32_t> frame(kW * kH + 2 * kMargin), depthFrame(kW * kH + 2 * kMargin);
  Layer32bpp target(frame.data() + kMargin, kW, kH), depthLayer(depthFrame.data() + kMargin, kW, kH);
  Zbuffer zbuffer(depthLayer);
  std::vector<uint32_t> map(65536, 0x00102030), smallMap(7 * 5, 0x00405060), lut32(65536, 0x00111111);
  std::vector<uint8_t> map8(65536, 3), lut8(65536, 9);
  std::vector<uint32_t> pattern(kW * kH, 0x00050505);
  initPolygonLists(16, 128, 8);
  initZbufferList(16);
  const float specials[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f, 1e-30f, 12.5f, -3.0f, 40.0f};
  for (uint32_t caseNo = 1; caseNo <= 3000; ++caseNo) {
    CaseRandom random(caseNo);
    std::fill(frame.begin(), frame.end(), 0xEEEEEEEE);
    std::fill(depthFrame.begin(), depthFrame.end(), 0);
    polygonBuffers().resetCounts();
    // One value in six is a special one. The rest range from -0.5 to 1.5 times the scale, so x
    // runs from -36 to 108 around a target 24 wide.
    auto value = [&](float scale) {
      return random.below(6) == 0 ? specials[random.below(10)]
                                  : (static_cast<float>(random.below(2001)) / 1000.0f - 0.5f) * scale;
    };
    DrawStyle styles[4];
    for (DrawStyle& s : styles) {
      s.draws = true;
      s.style = static_cast<MaterialStyle>(random.below(13));
      // Mixes known operations, values that name none and, as the last entry, any number from 0 to
      // 599.
      const int renders[] = {0, 16, 32, 33, 34, 35, 288, 289, 300, 36, -1, random.below(600)};
      s.render = renders[random.below(12)];
      s.solid = random.below(2) == 0;
      // The small map has 35 texels and goes only with the style that reads its width and height;
      // the other map styles index up to 65536 texels.
      s.map32 = s.style == MaterialStyle::textureAnysize32bpp ? smallMap.data() : map.data();
      s.mapWidth = 7;
      s.mapHeight = 5;
      if (s.style == MaterialStyle::flatPattern32bpp) s.map32 = pattern.data();
      s.map8 = map8.data();
      s.back8 = map8.data();
      s.lut8 = lut8.data();
      s.lut32 = lut32.data();
      s.patternElements = pattern.size();
    }
    PolygonBuffers& b = polygonBuffers();
    const int polygons = 1 + random.below(6);
    for (int p = 0; p < polygons; ++p) {
      ProjectedPolygon& polygon = b.polygons.add();
      polygon = ProjectedPolygon{};
      polygon.material = const_cast<Material*>(asMaterial(styles[random.below(4)]));
      polygon.color = random.next();
      polygon.count = 1 + random.below(kMaxPolygonCorners);
      for (int i = 0; i < polygon.count; ++i) {
        ProjectedVertex& v = b.vertices.add();
        const float y = value(3.0f * kH);
        // A y that is not finite is paired with row 0, which lies inside the target, so the stored
        // row alone does not rule the corner out.
        v = ProjectedVertex{value(3.0f * kW), y - 0.5f, std::isfinite(y) ? firstRowOf(y) : 0,
                            {value(600), value(600), value(600), value(600)}, value(2.0f)};
        polygon.vertices[i] = &v;
      }
    }
    // Top runs from -4 to 11 and bottom from 8 to 23, so the window may pass the target on either
    // side or even end before it starts.
    const Window window(random.below(kH) - 4, random.below(kH) + 8, random.below(kW) - 4, random.below(kW) + 8);
    if (random.below(2))
      drawPolygonsPainter32(target, window, styleBehind);
    else
      drawPolygonsZbuffer32(target, window, zbuffer, styleBehind);
    // The same clipping gives the area where changes are allowed; with an empty window no pixel
    // may change.
    const PixelRect inside = window.clipTo(target);
    for (int i = 0; i < static_cast<int>(frame.size()); ++i) {
      // In the leading margin the pixel number is negative and x and y mean nothing, so the check
      // below tests the number first.
      const int pixel = i - kMargin, x = pixel % kW, y = pixel / kW;
      const bool mayChange = pixel >= 0 && pixel < kW * kH && x >= inside.left && x < inside.right &&
                             y >= inside.top && y < inside.bottom;
      // The 8-bit styles write bytes of the first quarter of the target.
      const bool byteStyles = pixel >= 0 && pixel < kW * kH / 4;
      if (!mayChange && !byteStyles) {
        ASSERT_EQ(frame[i], 0xEEEEEEEEu) << "case " << caseNo << " pixel " << pixel;
      }
      // The depth buffer gets no exception for the 8-bit styles: their bytes go to the target,
      // while depth stays one word per pixel.
      if (!mayChange) {
        ASSERT_EQ(depthFrame[i], 0u) << "case " << caseNo << " depth " << pixel;
      }
    }
  }
  // This test has no fixture, so it has to release the lists it set up itself.
  resetPolygonBuffersForTests();
}
