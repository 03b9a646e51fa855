// A quad facing the camera, projected onto a 320 x 200 screen and drawn in
// each style: the pixels it covers and their values are worked out by hand
// from the projection (w = 1/2: corners at (80, 50), (80, 150), (240, 150),
// (240, 50)), the first rows (50 to 149) and the column rule (80 to 239).
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "engine3d/DrawFixture.h"
#include "engine3d/FrameStamp.h"
#include "engine3d/PolygonLists.h"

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

  // A polygon over fresh pool vertices, corners in the given order.
  MeshPolygon& polygon(const DrawStyle& style, std::vector<CameraCorner> corners, uint32_t colour = 0) {
    MeshPolygon& p = polygons_.emplace_back();
    p.material = const_cast<Material*>(asMaterial(style));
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
};

DrawStyle styleOf(int32_t style, int32_t render = 32) {
  DrawStyle s;
  s.style = style;
  s.render = render;
  return s;
}

// A 256 x 256 map whose columns 0..126 hold `left` and 127..255 `right`.
std::vector<uint32_t> splitMap(uint32_t left, uint32_t right) {
  std::vector<uint32_t> map(256 * 256);
  for (int row = 0; row < 256; ++row)
    for (int column = 0; column < 256; ++column) map[row * 256 + column] = column < 127 ? left : right;
  return map;
}
}  // namespace

TEST_F(ProjectedQuad, FlatColourCoversTheComputedPixels) {
  drawPainter({&quad(styleOf(drawstyle::kFlatColor32bpp), 0x00123456)});
  expectQuad([](int) { return 0x00123456u; });
}

TEST_F(ProjectedQuad, GouraudWithEqualCornersIsThatColour) {
  // Red, green and blue are u, v and j: equal at every corner.
  MeshPolygon& p = polygon(styleOf(drawstyle::kGouraud32bpp),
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
  DrawStyle texture = styleOf(drawstyle::kTexture32bpp);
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
    DrawStyle texture = styleOf(drawstyle::kTexture32bpp, c.render);
    texture.map32 = map.data();
    texture.mapWidth = texture.mapHeight = 256;
    SCOPED_TRACE(c.render);
    drawPainter({&quad(texture)});
    expectQuad([&](int x) { return x < 160 ? c.left : c.right; });
  }
}

TEST_F(ProjectedQuad, ReversedOrFlatQuadsDrawNothing) {
  const DrawStyle flat = styleOf(drawstyle::kFlatColor32bpp);
  // Corners the other way round: the forward chain runs down the right side.
  MeshPolygon& reversed = polygon(flat, {{-1, 1, 2}, {1, 1, 2}, {1, -1, 2}, {-1, -1, 2}}, 0x00FFFFFF);
  // Every corner on one row.
  MeshPolygon& oneRow = polygon(flat, {{-1, 0, 2}, {-0.5f, 0, 2}, {0.5f, 0, 2}, {1, 0, 2}}, 0x00FFFFFF);
  drawPainter({&reversed, &oneRow});
  expectUntouched();
}
