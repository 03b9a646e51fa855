#pragma once
// Hand-made projected polygons for the draw tests: screen corners with their
// attributes and 1/z written out, a 32-bit target over a vector, and styles
// passed where a Material would be (the test lookup reads the DrawStyle the
// Material pointer stands for).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine3d/objects/ProjectedRecords.h"
#include "engine3d/raster/DrawStyle.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

// A screen corner: x, projected y (the stored y is y - 0.5), attributes, w.
struct Corner {
  float x = 0.0f;
  float y = 0.0f;
  float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
  float w = 1.0f;
};

// The projection's first row of a projected y: close to the smallest row r
// with r >= y - 0.5 (in 64 bits, for the far-off corners of the clipping cases).
inline int32_t firstRowOf(float y) {
  const double scaled = std::trunc(-65535.0 * y);
  if (!(scaled > -1e15 && scaled < 1e15)) return scaled > 0 ? INT32_MIN : INT32_MAX;  // not finite or far off
  return static_cast<int32_t>((32767 - static_cast<int64_t>(scaled)) >> 16);
}

inline const Material* asMaterial(const DrawStyle& style) { return reinterpret_cast<const Material*>(&style); }
inline DrawStyle styleBehind(const Material* material) { return *reinterpret_cast<const DrawStyle*>(material); }

// A style that draws, with no layers.
inline DrawStyle styleOf(MaterialStyle style, int32_t render = 32) {
  DrawStyle s;
  s.draws = true;
  s.style = style;
  s.render = render;
  return s;
}

inline DrawStyle flatColorStyle(int render = 32, bool solid = true) {
  DrawStyle s;
  s.draws = true;
  s.style = MaterialStyle::flatColor32bpp;
  s.render = render;
  s.solid = solid;
  return s;
}

class DrawFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 32;
  static constexpr int kHeight = 24;

  DrawFixture() : pixels_(kWidth * kHeight, 0), target_(pixels_.data(), kWidth, kHeight), window_(target_) {
    initPolygonLists(64, 512, 64);
    initZbufferList(64);
  }
  ~DrawFixture() override { resetPolygonBuffersForTests(); }

  // Adds a polygon over new vertices, corners in the given order.
  ProjectedPolygon& addPolygon(const DrawStyle& style, std::initializer_list<Corner> corners, uint32_t colour = 0) {
    PolygonBuffers& b = polygonBuffers();
    ProjectedPolygon& p = b.polygons.add();
    p = ProjectedPolygon{};
    p.material = const_cast<Material*>(asMaterial(style));
    p.color = colour;
    for (const Corner& c : corners) {
      ProjectedVertex& v = b.vertices.add();
      v = ProjectedVertex{c.x, c.y - 0.5f, firstRowOf(c.y), {c.a0, c.a1, c.a2, c.a3}, c.w};
      p.vertices[p.count++] = &v;
    }
    return p;
  }
  // The axis-aligned rectangle left..right x top..bottom, corners running
  // down the left side first (the winding that draws).
  ProjectedPolygon& addRect(const DrawStyle& style, float left, float top, float right, float bottom,
                            uint32_t colour = 0, float w = 1.0f) {
    return addPolygon(style,
                      {{left, top, 0, 0, 0, 0, w},
                       {left, bottom, 0, 0, 0, 0, w},
                       {right, bottom, 0, 0, 0, 0, w},
                       {right, top, 0, 0, 0, 0, w}},
                      colour);
  }

  uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * kWidth + x]; }
  // Pixels equal to `value` inside left..right-1 x top..bottom-1 and none
  // outside it.
  void expectRect(uint32_t value, int left, int top, int right, int bottom, uint32_t background = 0) const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = x >= left && x < right && y >= top && y < bottom;
        ASSERT_EQ(at(x, y), inside ? value : background) << "pixel " << x << ", " << y;
      }
  }

  std::vector<uint32_t> pixels_;
  Layer32bpp target_;
  Window window_;
};
