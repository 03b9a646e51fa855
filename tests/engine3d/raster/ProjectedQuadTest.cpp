// A quad facing the camera, projected onto a 320 x 200 screen and drawn in
// each style: the pixels it covers and their values are worked out by hand
// from the projection (w = 1/2: corners at (80, 50), (80, 150), (240, 150),
// (240, 50)), the first rows (50 to 149) and the column rule (80 to 239).
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "engine3d/objects/FrameStamp.h"
#include "engine3d/raster/DrawFixture.h"
#include "engine3d/raster/FpuPrecision.h"
#include "engine3d/raster/PolygonLists.h"
#include "engine3d/raster/Quality.h"
#include "layers/surfaces/Zbuffer.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kBackground = 0x00A0A0A0;

struct CameraCorner {
  float x, y, z;
  float u = 0, v = 0, j = 0, i = 0;
};

class ProjectedQuad : public ::testing::Test {
 protected:
  ProjectedQuad() : pixels_(kWidth * kHeight, kBackground), target_(pixels_.data(), kWidth, kHeight), window_(target_) {
    initPolygonLists(16, 64, 16);
    initZbufferList(16);
    resetFrameStampForTests();
  }
  ~ProjectedQuad() override {
    resetPolygonBuffersForTests();
    resetFrameStampForTests();
  }

  // A polygon over fresh pool vertices, corners in the given order; the
  // style is kept for the test's life.
  MeshPolygon& polygon(const DrawStyle& style, std::vector<CameraCorner> corners, uint32_t colour = 0) {
    MeshPolygon& p = polygons_.emplace_back();
    p.material = const_cast<Material*>(asMaterial(styles_.emplace_back(style)));
    p.color = colour;
    p.count = static_cast<int32_t>(corners.size());
    for (size_t k = 0; k < corners.size(); ++k) {
      MeshVertex& q = vertices_.emplace_back();
      q.position = {corners[k].x, corners[k].y, corners[k].z};
      q.u = corners[k].u;
      q.v = corners[k].v;
      q.j = corners[k].j;
      q.i = corners[k].i;
      p.vertices[k] = &q;
    }
    p.vertices[p.count] = p.vertices[0];
    return p;
  }
  // The quad x, y in -1..1 at z = 2, corners down the left side first, map
  // coordinates (0, 0) at the top left to (1, 1) at the bottom right; j and i
  // the same at every corner.
  MeshPolygon& quad(const DrawStyle& style, uint32_t colour = 0, float j = 0, float i = 0) {
    return polygon(style,
                   {{-1, 1, 2, 0, 0, j, i}, {-1, -1, 2, 0, 1, j, i}, {1, -1, 2, 1, 1, j, i}, {1, 1, 2, 1, 0, j, i}},
                   colour);
  }

  void drawPainter(std::initializer_list<const MeshPolygon*> list) {
    PainterPolygonList projector(styleBehind);
    projector.reset();
    projector.setViewport(window_);
    stepFrameStamp();
    for (const MeshPolygon* p : list) projector.addPolygon(*p);
    projector.draw32(target_);
  }

  uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * kWidth + x]; }
  // Every pixel: `inside(x)` within columns 80..239 of rows 50..149, the background elsewhere.
  template <class Inside>
  void expectQuad(Inside inside) const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool covered = x >= 80 && x < 240 && y >= 50 && y < 150;
        ASSERT_EQ(at(x, y), covered ? inside(x) : kBackground) << "pixel " << x << ", " << y;
      }
  }
  void expectUntouched() const {
    for (uint32_t pixel : pixels_) ASSERT_EQ(pixel, kBackground);
  }

  std::vector<uint32_t> pixels_;
  Layer32bpp target_;
  Window window_;
  std::deque<MeshVertex> vertices_;
  std::deque<MeshPolygon> polygons_;
  std::deque<DrawStyle> styles_;
};

// A 256 x 256 map whose columns 0..126 hold `left` and 127..255 `right`.
std::vector<uint32_t> splitMap(uint32_t left, uint32_t right) {
  std::vector<uint32_t> map(256 * 256);
  for (int row = 0; row < 256; ++row)
    for (int column = 0; column < 256; ++column) map[row * 256 + column] = column < 127 ? left : right;
  return map;
}
}  // namespace

TEST_F(ProjectedQuad, FlatColourCoversTheComputedPixels) {
  drawPainter({&quad(styleOf(MaterialStyle::flatColor32bpp), 0x00123456)});
  expectQuad([](int) { return 0x00123456u; });
}

TEST_F(ProjectedQuad, GouraudWithEqualCornersIsThatColour) {
  // Red, green and blue are u, v and j: equal at every corner.
  MeshPolygon& p = polygon(styleOf(MaterialStyle::gouraud32bpp),
                           {{-1, 1, 2, 200, 100, 50}, {-1, -1, 2, 200, 100, 50}, {1, -1, 2, 200, 100, 50},
                            {1, 1, 2, 200, 100, 50}});
  drawPainter({&p});
  expectQuad([](int) { return 0x00C86432u; });
}

TEST_F(ProjectedQuad, TextureIsSampledAtTheFirstColumnItself) {
  // u runs 0..256 over the 160 columns: 1.6 texels a column, taken at column
  // c itself (u = 1.6 (c - 80)), not at its centre. Texel 127 is first reached
  // at column 160 (1.6 x 80 = 128; column 159 has 126.4); sampling at pixel
  // centres would reach it one column earlier (127.2 at 159).
  std::vector<uint32_t> map = splitMap(0x00000011, 0x00002200);
  DrawStyle texture = styleOf(MaterialStyle::texture32bpp);
  texture.map32 = map.data();
  texture.mapWidth = texture.mapHeight = 256;
  drawPainter({&quad(texture)});
  expectQuad([](int x) { return x < 160 ? 0x00000011u : 0x00002200u; });
}

TEST_F(ProjectedQuad, TextureRenderValuesOverAKnownBackground) {
  // Texels 0 on the left part, 0x00804020 on the right, over 0x00A0A0A0.
  std::vector<uint32_t> map = splitMap(0, 0x00804020);
  struct Case {
    int32_t render;
    uint32_t left, right;
  };
  const Case cases[] = {
      {16, 0x00505050, 0x00907060},   // average
      {32, 0x00000000, 0x00804020},   // copy
      {33, 0x00A0A0A0, 0x01FEE0C0},   // seven-bit add: red overflows to 0xFE, its carry into alpha
      {35, 0x00A0A0A0, 0x0120E0C0},   // wrapping add
      {288, 0x00A0A0A0, 0x00804020},  // copy, texels 0 are holes
      {289, 0x00A0A0A0, 0x01FEE0C0},  // renderOpTable[33], texels 0 are holes
  };
  for (const Case& c : cases) {
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    DrawStyle texture = styleOf(MaterialStyle::texture32bpp, c.render);
    texture.map32 = map.data();
    texture.mapWidth = texture.mapHeight = 256;
    SCOPED_TRACE(c.render);
    drawPainter({&quad(texture)});
    expectQuad([&](int x) { return x < 160 ? c.left : c.right; });
  }
}

TEST_F(ProjectedQuad, ReversedOrFlatQuadsDrawNothing) {
  const DrawStyle flat = styleOf(MaterialStyle::flatColor32bpp);
  // Corners the other way round: the forward chain runs down the right side.
  MeshPolygon& reversed = polygon(flat, {{-1, 1, 2}, {1, 1, 2}, {1, -1, 2}, {-1, -1, 2}}, 0x00FFFFFF);
  // Every corner on one row.
  MeshPolygon& oneRow = polygon(flat, {{-1, 0, 2}, {-0.5f, 0, 2}, {0.5f, 0, 2}, {1, 0, 2}}, 0x00FFFFFF);
  drawPainter({&reversed, &oneRow});
  expectUntouched();
}

namespace {
// Tables for the styles that read 8-bit maps and lookup tables.
struct StyleTables {
  std::vector<uint8_t> map8 = std::vector<uint8_t>(256 * 256);
  std::vector<uint8_t> light8 = std::vector<uint8_t>(256 * 256, 2);
  std::vector<uint32_t> lut32 = std::vector<uint32_t>(256 * 256);
  std::vector<uint8_t> lut8 = std::vector<uint8_t>(256 * 256);
  std::vector<uint32_t> anysize = std::vector<uint32_t>(64 * 32);
  StyleTables() {
    for (int row = 0; row < 256; ++row)
      for (int column = 0; column < 256; ++column) {
        map8[row * 256 + column] = static_cast<uint8_t>(row * 16 + column);
        lut32[row * 256 + column] = static_cast<uint32_t>(row * 256 + column);
        lut8[row * 256 + column] = static_cast<uint8_t>((row + column) >> 1);  // (destination + texel) / 2
      }
    for (int k = 0; k < 64 * 32; ++k) anysize[k] = static_cast<uint32_t>(k) | 0x00100000u;
  }
};
}  // namespace

TEST_F(ProjectedQuad, OneWorkedPixelInEachOtherStyle) {
  // Pixel (81, 51): u is 1.6 texels into the map (column 1), v 1.28 + 2.56 =
  // 3.84 (row 3), taken at the column itself and at the row's centre. The
  // 8-bit styles write one byte per pixel at row x 320 + column of the
  // target's bytes.
  StyleTables tables;
  std::vector<uint32_t> pattern32(kWidth * kHeight);
  std::vector<uint8_t> pattern8(kWidth * kHeight);
  for (size_t k = 0; k < pattern32.size(); ++k) {
    pattern32[k] = static_cast<uint32_t>(k) * 3u;
    pattern8[k] = static_cast<uint8_t>(k * 7);
  }
  const int pixel = 51 * kWidth + 81;
  const uint8_t texel = 3 * 16 + 1;  // map8 at row 3, column 1
  struct Case {
    const char* name;
    DrawStyle style;
    float j, i;          // the corners' j and i
    bool byteTarget;     // the 8-bit styles
    uint32_t expected;   // the pixel word, or the byte
  };
  auto with = [](MaterialStyle number, auto fill) {
    DrawStyle s = styleOf(number);
    fill(s);
    return s;
  };
  const Case cases[] = {
      {"texture8bpp", with(MaterialStyle::texture8bpp, [&](DrawStyle& s) { s.map8 = tables.map8.data(); }), 0, 0, true,
       texel},
      // Every texel 0x00204060 over 0x00A0A0A0, each channel (destination + texel) / 2.
      {"texture32bppBlend",
       with(MaterialStyle::texture32bppBlend,
            [&](DrawStyle& s) {
              static std::vector<uint32_t> flatMap(256 * 256, 0x00204060);
              s.map32 = flatMap.data();
              s.mapWidth = s.mapHeight = 256;
              s.lut8 = tables.lut8.data();
            }),
       0, 0, false, 0x00607080},
      // The lightmap read at (i, j) = (0.5, 0.25) holds 2: lut32[2 x 256 + texel].
      {"dualTexture32bpp",
       with(MaterialStyle::dualTexture32bpp,
            [&](DrawStyle& s) {
              s.map8 = tables.map8.data();
              s.back8 = tables.light8.data();
              s.lut32 = tables.lut32.data();
            }),
       0.25f, 0.5f, false, 2u * 256u + texel},
      // Intensity 200 is the lookup row: lut32[200 x 256 + texel].
      {"textureGouraud32bpp",
       with(MaterialStyle::textureGouraud32bpp,
            [&](DrawStyle& s) {
              s.map8 = tables.map8.data();
              s.lut32 = tables.lut32.data();
            }),
       0, 200.0f, false, 200u * 256u + texel},
      {"gouraud8bpp", styleOf(MaterialStyle::gouraud8bpp), 0, 200.0f, true, 200},
      {"flatColor8bpp", styleOf(MaterialStyle::flatColor8bpp), 0, 0, true, 0x56},
      {"flatPattern8bpp",
       with(MaterialStyle::flatPattern8bpp,
            [&](DrawStyle& s) {
              s.back8 = pattern8.data();
              s.patternElements = pattern8.size();
            }),
       0, 0, true, static_cast<uint8_t>(pixel * 7)},
      {"flatPattern32bpp",
       with(MaterialStyle::flatPattern32bpp,
            [&](DrawStyle& s) {
              s.map32 = pattern32.data();
              s.mapWidth = kWidth;
              s.mapHeight = kHeight;
              s.patternElements = pattern32.size();
            }),
       0, 0, false, static_cast<uint32_t>(pixel) * 3u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    drawPainter({&quad(c.style, 0x00123456, c.j, c.i)});
    if (c.byteTarget)
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(pixels_.data())[pixel], c.expected);
    else
      EXPECT_EQ(pixels_[pixel], c.expected);
  }
}

TEST_F(ProjectedQuad, AnysizeAndOffsetsPixels) {
  // textureAnysize32bpp on a 64 x 32 map: u = 63 x (200 - 80) / 160 = 47.25,
  // v = 31 x (0.5 + 50) / 100 = 15.655 at pixel (200, 100): texel 15 x 64 + 47.
  StyleTables tables;
  DrawStyle anysize = styleOf(MaterialStyle::textureAnysize32bpp);
  anysize.map32 = tables.anysize.data();
  anysize.mapWidth = 64;
  anysize.mapHeight = 32;
  drawPainter({&quad(anysize)});
  EXPECT_EQ(at(200, 100), (15u * 64u + 47u) | 0x00100000u);
  EXPECT_EQ(at(80, 50), 0x00100000u);  // texel (0, 0)

  // offsets32bpp with every entry +320: each pixel takes the one below it,
  // not yet drawn (rows go down), so the quad shows the background one row lower.
  for (size_t k = 0; k < pixels_.size(); ++k) pixels_[k] = static_cast<uint32_t>(k);
  std::vector<uint32_t> offsets(256 * 256, 320u);
  DrawStyle shift = styleOf(MaterialStyle::offsets32bpp);
  shift.map32 = offsets.data();
  shift.mapWidth = shift.mapHeight = 256;
  drawPainter({&quad(shift)});
  EXPECT_EQ(at(81, 51), 52u * 320u + 81u);
  EXPECT_EQ(at(239, 149), 150u * 320u + 239u);
  EXPECT_EQ(at(240, 149), 149u * 320u + 240u);  // outside the quad
}

TEST_F(ProjectedQuad, ScrolledTextureWrapsAsWritten) {
  // u from 1000 to 1001: 1000 whole turns of the map, the same picture.
  std::vector<uint32_t> map = splitMap(0x00000011, 0x00002200);
  DrawStyle texture = styleOf(MaterialStyle::texture32bpp);
  texture.map32 = map.data();
  texture.mapWidth = texture.mapHeight = 256;
  drawPainter({&polygon(texture, {{-1, 1, 2, 1000, 0}, {-1, -1, 2, 1000, 1}, {1, -1, 2, 1001, 1}, {1, 1, 2, 1001, 0}})});
  expectQuad([](int x) { return x < 160 ? 0x00000011u : 0x00002200u; });
}

TEST_F(ProjectedQuad, AnysizeCoordinatesOutsideTheMapAreHeldToItsEdge) {
  // u from -1 to 2 across the quad: columns left of u = 0 read column 0, those
  // right of u = 1 column 63; v = 15.655 at row 100 (row 15).
  StyleTables tables;
  DrawStyle anysize = styleOf(MaterialStyle::textureAnysize32bpp);
  anysize.map32 = tables.anysize.data();
  anysize.mapWidth = 64;
  anysize.mapHeight = 32;
  drawPainter({&polygon(anysize, {{-1, 1, 2, -1, 0}, {-1, -1, 2, -1, 1}, {1, -1, 2, 2, 1}, {1, 1, 2, 2, 0}})});
  EXPECT_EQ(at(81, 100), (15u * 64u) | 0x00100000u);
  EXPECT_EQ(at(160, 100), (15u * 64u + 31u) | 0x00100000u);  // u = 63 x 0.5
  EXPECT_EQ(at(239, 100), (15u * 64u + 63u) | 0x00100000u);
}

TEST_F(ProjectedQuad, CollinearFirstCornersTakeTheNextTriple) {
  // A pentagon whose first three corners lie on the left edge: the gradients
  // come from the first triple that is not collinear, so the texture lands as
  // on the plain quad.
  std::vector<uint32_t> map = splitMap(0x00000011, 0x00002200);
  DrawStyle texture = styleOf(MaterialStyle::texture32bpp);
  texture.map32 = map.data();
  texture.mapWidth = texture.mapHeight = 256;
  drawPainter({&polygon(texture, {{-1, 1, 2, 0, 0}, {-1, 0, 2, 0, 0.5f}, {-1, -1, 2, 0, 1}, {1, -1, 2, 1, 1},
                                  {1, 1, 2, 1, 0}})});
  expectQuad([](int x) { return x < 160 ? 0x00000011u : 0x00002200u; });
}

TEST_F(ProjectedQuad, RenderValuesThatNameNoOperationDrawNothing) {
  std::vector<uint32_t> map = splitMap(0x00000011, 0x00002200);
  for (int32_t render : {36, 0x100 | 36, 255}) {
    DrawStyle texture = styleOf(MaterialStyle::texture32bpp, render);
    texture.map32 = map.data();
    texture.mapWidth = texture.mapHeight = 256;
    drawPainter({&quad(texture)});
    expectUntouched();
  }
}

namespace {
// A 320 x 200 target inside a larger buffer, with guard pixels around it.
struct GuardedTarget {
  static constexpr size_t kGuard = 4096;
  std::vector<uint32_t> buffer = std::vector<uint32_t>(kWidth * kHeight + 2 * kGuard, 0xDEADBEEF);
  Layer32bpp layer{buffer.data() + kGuard, kWidth, kHeight};
  void expectGuardsUntouched() const {
    for (size_t k = 0; k < kGuard; ++k) {
      ASSERT_EQ(buffer[k], 0xDEADBEEFu) << k;
      ASSERT_EQ(buffer[buffer.size() - 1 - k], 0xDEADBEEFu) << k;
    }
  }
  bool allOf(uint32_t value) const {
    for (int k = 0; k < kWidth * kHeight; ++k)
      if (layer.pixels[k] != value) return false;
    return true;
  }
};

template <class List>
void drawInto(Layer32bpp& layer, const Window& window, const MeshPolygon& p) {
  List list(styleBehind);
  list.reset();
  list.setViewport(window);
  stepFrameStamp();
  list.addPolygon(p);
  list.draw32(layer);
}
}  // namespace

TEST_F(ProjectedQuad, AWindowLargerThanTheTargetIsCutToIt) {
  // Window -100..420 x -50..250: centre (160, 100), half sizes 260 and 150.
  // The quad x, y = +-2 at z = 2 spans the window, past the target on every side.
  GuardedTarget target;
  const Window large(-50, 250, -100, 420);
  const DrawStyle flat = styleOf(MaterialStyle::flatColor32bpp);
  drawInto<PainterPolygonList>(target.layer, large,
                               polygon(flat, {{-2, 2, 2}, {-2, -2, 2}, {2, -2, 2}, {2, 2, 2}}, 0x00ABCDEF));
  target.expectGuardsUntouched();
  EXPECT_TRUE(target.allOf(0x00ABCDEF));
}

TEST_F(ProjectedQuad, AnOrthographicSceneReachingOutsideIsCutToTheTarget) {
  // Orthographic: sx = x / 2 + 160, Y = 100 - 0.3125 y; x, y = +-1000 reach
  // far past the window, which the view volume does not prevent.
  GuardedTarget target;
  const DrawStyle flat = styleOf(MaterialStyle::flatColor32bpp);
  drawInto<OrthoPainterPolygonList>(
      target.layer, Window(target.layer),
      polygon(flat, {{-1000, 1000, 2}, {-1000, -1000, 2}, {1000, -1000, 2}, {1000, 1000, 2}}, 0x00ABCDEF));
  target.expectGuardsUntouched();
  EXPECT_TRUE(target.allOf(0x00ABCDEF));

  // The same quad scaled down lands without perspective: x = +-100 at any
  // depth covers columns 110..209 (sx 110 and 210), y = +-160 rows 50..149.
  std::fill(target.layer.pixels, target.layer.pixels + kWidth * kHeight, 0u);
  drawInto<OrthoPainterPolygonList>(target.layer, Window(target.layer),
                                    polygon(flat, {{-100, 160, 7}, {-100, -160, 3}, {100, -160, 3}, {100, 160, 7}},
                                            0x00ABCDEF));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool covered = x >= 110 && x < 210 && y >= 50 && y < 150;
      ASSERT_EQ(target.layer.pixels[y * kWidth + x], covered ? 0x00ABCDEFu : 0u) << x << ", " << y;
    }
}

TEST_F(ProjectedQuad, AQuadOnTheNearPlaneKeepsTheFrameTag) {
  // z = 1: w = 1 would give the depth part 2^24, which would change the tag;
  // it is held to 0xFFFFFF.
  std::vector<uint32_t> depthWords(kWidth * kHeight, 0);
  Layer32bpp depthLayer(depthWords.data(), kWidth, kHeight);
  Zbuffer zbuffer(depthLayer);
  zbuffer.frameTag = 0x05000000;
  ZbufferPolygonList list(styleBehind);
  list.reset();
  list.setViewport(window_);
  stepFrameStamp();
  list.addPolygon(polygon(styleOf(MaterialStyle::flatColor32bpp), {{-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}},
                          0x00123456));
  list.draw32(target_, zbuffer);
  // x, y = +-1 at z = 1 spans the window: every pixel drawn, every depth word the tag and 0xFFFFFF.
  for (int k = 0; k < kWidth * kHeight; ++k) {
    ASSERT_EQ(pixels_[k], 0x00123456u) << k;
    ASSERT_EQ(depthWords[k], 0x05FFFFFFu) << k;
  }
}

TEST_F(ProjectedQuad, ADepthLayerSmallerThanTheTargetDrawsNothing) {
  std::vector<uint32_t> depthWords(kWidth * (kHeight - 1), 0);
  Layer32bpp depthLayer(depthWords.data(), kWidth, kHeight - 1);
  Zbuffer zbuffer(depthLayer);
  ZbufferPolygonList list(styleBehind);
  list.reset();
  list.setViewport(window_);
  stepFrameStamp();
  list.addPolygon(quad(styleOf(MaterialStyle::flatColor32bpp), 0x00123456));
  list.draw32(target_, zbuffer);
  expectUntouched();
}

namespace {
// The quad at depth z covering x, y in -h..h (at z = 2, h = 1 covers 80..239 x 50..149).
std::vector<CameraCorner> square(float h, float z) {
  return {{-h, h, z}, {-h, -h, z}, {h, -h, z}, {h, h, z}};
}
}  // namespace

TEST_F(ProjectedQuad, PainterOrder) {
  const DrawStyle flat = styleOf(MaterialStyle::flatColor32bpp);
  // Equal keys keep submission order: the second quad at the same depth covers the first.
  drawPainter({&polygon(flat, square(1, 2), 0x00000001), &polygon(flat, square(1, 2), 0x00000002)});
  EXPECT_EQ(at(160, 100), 2u);
  // Far to near whatever the submission order: the near quad (z = 2) stays on top of the far one (z = 4).
  drawPainter({&polygon(flat, square(1, 2), 0x00000003), &polygon(flat, square(4, 4), 0x00000004)});
  EXPECT_EQ(at(160, 100), 3u);
  EXPECT_EQ(at(10, 10), 4u);  // only the far one reaches the corner
}

TEST_F(ProjectedQuad, ZbufferOrder) {
  std::vector<uint32_t> depthWords(kWidth * kHeight, 0);
  Layer32bpp depthLayer(depthWords.data(), kWidth, kHeight);
  Zbuffer zbuffer(depthLayer);
  auto draw = [&](std::initializer_list<const MeshPolygon*> list) {
    std::fill(depthWords.begin(), depthWords.end(), 0u);
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    ZbufferPolygonList projector(styleBehind);
    projector.reset();
    projector.setViewport(window_);
    stepFrameStamp();
    for (const MeshPolygon* p : list) projector.addPolygon(*p);
    projector.draw32(target_, zbuffer);
  };
  DrawStyle solid = styleOf(MaterialStyle::flatColor32bpp);
  DrawStyle glass = solid;
  glass.solid = false;
  // A near solid quad hides a far one submitted after it, and one submitted before it.
  draw({&polygon(solid, square(1, 2), 1), &polygon(solid, square(4, 4), 2)});
  EXPECT_EQ(at(160, 100), 1u);
  draw({&polygon(solid, square(4, 4), 2), &polygon(solid, square(1, 2), 1)});
  EXPECT_EQ(at(160, 100), 1u);
  EXPECT_EQ(at(10, 10), 2u);
  // A non-solid quad in front of a solid one shows; one behind it is hidden.
  draw({&polygon(solid, square(4, 4), 2), &polygon(glass, square(1, 2), 3)});
  EXPECT_EQ(at(160, 100), 3u);
  draw({&polygon(glass, square(8, 8), 4), &polygon(solid, square(1, 2), 1)});
  EXPECT_EQ(at(160, 100), 1u);
  EXPECT_EQ(at(10, 10), 4u);
  // Two non-solid quads both draw, the farther one last (the second pass runs near to far).
  draw({&polygon(glass, square(1, 2), 5), &polygon(glass, square(4, 4), 6)});
  EXPECT_EQ(at(160, 100), 6u);
  EXPECT_EQ(at(10, 10), 6u);
}

TEST_F(ProjectedQuad, ASharedVertexIsProjectedOnceByTheFirstPolygon) {
  // Two triangles sharing a corner: the texture32bpp one, flushed first,
  // decides its attributes (256 w u), which the gouraud32bpp one then uses.
  DrawStyle texture = styleOf(MaterialStyle::texture32bpp);
  DrawStyle gouraud = styleOf(MaterialStyle::gouraud32bpp);
  MeshPolygon& first = polygon(texture, {{-1, 1, 2, 1, 0}, {-1, -1, 2}, {1, -1, 2}});
  MeshPolygon& second = polygon(gouraud, {{1, 1, 2}, {1, -1, 2}, {-1, 1, 2}});
  second.vertices[2] = first.vertices[0];
  second.vertices[3] = second.vertices[0];
  PainterPolygonList list(styleBehind);
  list.reset();
  list.setViewport(window_);
  stepFrameStamp();
  list.addPolygon(first);
  list.addPolygon(second);
  PolygonBuffers& buffers = polygonBuffers();
  EXPECT_EQ(buffers.vertices.count(), 5);
  EXPECT_EQ(buffers.polygons[1].vertices[2], buffers.polygons[0].vertices[0]);
  EXPECT_EQ(buffers.polygons[1].vertices[2]->a[0], 128.0f);
  // Edges project their ends flat, once, and reuse projected ones.
  list.addLine(MeshEdge{first.vertices[0], &vertices_.emplace_back()});
  EXPECT_EQ(buffers.vertices.count(), 6);
  EXPECT_EQ(buffers.edges[0].v1, buffers.polygons[0].vertices[0]);
  // A new frame projects again; reset empties the lists.
  list.reset();
  EXPECT_EQ(buffers.polygons.count(), 0);
  EXPECT_EQ(buffers.vertices.count(), 0);
  EXPECT_EQ(buffers.edges.count(), 0);
  stepFrameStamp();
  list.addPolygon(second);
  EXPECT_EQ(buffers.vertices.count(), 3);
  EXPECT_EQ(buffers.polygons[0].vertices[2]->a[0], 0.5f);  // now w u of the gouraud projection
}

TEST_F(ProjectedQuad, LowQualityDrawsTheSamePixelsAndRestoresTheControlWord) {
  std::vector<uint32_t> map = splitMap(0x00000011, 0x00002200);
  DrawStyle texture = styleOf(MaterialStyle::texture32bpp);
  texture.map32 = map.data();
  texture.mapWidth = texture.mapHeight = 256;
  const uint16_t controlWord = fpuControlWord();
  setLowQuality();
  drawPainter({&quad(texture)});
  resetLowQualityForTests();
  EXPECT_EQ(fpuControlWord(), controlWord);
  expectQuad([](int x) { return x < 160 ? 0x00000011u : 0x00002200u; });
}
