#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine3d/raster/Projection.h"
#include "layers/surfaces/Window.h"

namespace {
MeshVertex cameraPoint(float x, float y, float z, float u = 0, float v = 0, float j = 0, float i = 0) {
  MeshVertex q;
  q.position = {x, y, z};
  q.u = u;
  q.v = v;
  q.j = j;
  q.i = i;
  return q;
}

// The window of a 320 x 200 screen: centre (160, 100), half sizes 160 and 100.
const Window kScreen{0, 200, 0, 320};
}  // namespace

TEST(Projection, ViewportsOfTheScreenWindow) {
  const ViewportMapping perspective = perspectiveViewport(kScreen);
  EXPECT_EQ(perspective.centreX, 160.0f);
  EXPECT_EQ(perspective.centreY, 100.0f);
  EXPECT_EQ(perspective.scaleX, 160.0f);
  EXPECT_EQ(perspective.scaleY, 100.0f);
  const ViewportMapping orthographic = orthographicViewport(kScreen);
  EXPECT_EQ(orthographic.centreX, 160.0f);
  EXPECT_EQ(orthographic.centreY, 100.0f);
  EXPECT_EQ(orthographic.scaleX, 0.5f);
  EXPECT_EQ(orthographic.scaleY, 0.3125f);
  // A window of no width: finite scales, nothing for the draw to cover.
  EXPECT_EQ(orthographicViewport(Window{0, 200, 50, 50}).scaleY, 0.0f);
}

TEST(Projection, FirstScanRows) {
  struct Case {
    float y;
    int32_t row;
  };
  const Case cases[] = {{10.0f, 10}, {10.49f, 10}, {10.5f, 10}, {10.51f, 11}, {-0.5f, 0}, {-0.51f, -1},
                        {-1.6f, -2}, {0.0f, 0},    {199.4f, 199}, {199.6f, 200},
                        // Far outside the window, where 32 bits would wrap: a row far outside it
                        // (beyond 32767 the formula lands one row short).
                        {40000.0f, 39999}, {-40000.0f, -39999}};
  for (const Case& c : cases) EXPECT_EQ(firstScanRow(c.y), c.row) << c.y;
  EXPECT_GT(firstScanRow(1e30f), 1 << 30);
  EXPECT_LT(firstScanRow(-1e30f), -(1 << 30));
  EXPECT_EQ(firstScanRow(INFINITY), INT32_MAX);
  EXPECT_EQ(firstScanRow(-INFINITY), INT32_MIN);
  EXPECT_EQ(firstScanRow(NAN), 0);
}

TEST(Projection, PerspectivePositions) {
  const ViewportMapping view = perspectiveViewport(kScreen);
  struct Case {
    float x, y, z;
    float sx, sy;
    int32_t firstRow;
  };
  const Case cases[] = {
      {0, 0, 4, 160.0f, 99.5f, 100},     // the window centre
      {4, 0, 4, 320.0f, 99.5f, 100},     // on x = z: the right edge
      {-4, 0, 4, 0.0f, 99.5f, 100},      // on x = -z: the left edge
      {0, 4, 4, 160.0f, -0.5f, 0},       // on y = z: the top edge (+y is drawn upward)
      {0, -2, 2, 160.0f, 199.5f, 200},   // on y = -z: the bottom edge
      {1, 1, 2, 240.0f, 49.5f, 50},
  };
  for (const Case& c : cases) {
    ProjectedVertex p;
    PerspectiveProjection::project(cameraPoint(c.x, c.y, c.z), VertexAttributes::flat, {}, view, p);
    EXPECT_EQ(p.sx, c.sx) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(p.sy, c.sy) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(p.firstRow, c.firstRow) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(p.w, 1.0f / c.z);
  }
}

TEST(Projection, OrthographicPointLandsWithoutDivision) {
  const ViewportMapping view = orthographicViewport(kScreen);
  for (float z : {1.0f, 7.0f, 1000.0f}) {
    ProjectedVertex p;
    OrthographicProjection::project(cameraPoint(2, 2, z, 0.5f, 0.25f), VertexAttributes::texture, {}, view, p);
    EXPECT_EQ(p.sx, 161.0f);
    EXPECT_EQ(p.sy, 99.375f - 0.5f);
    EXPECT_EQ(p.firstRow, 99);
    EXPECT_EQ(p.w, 1.0f);
    EXPECT_EQ(p.a[0], 128.0f);
    EXPECT_EQ(p.a[1], 64.0f);
  }
}

TEST(Projection, AttributesByStyle) {
  const ViewportMapping view = perspectiveViewport(kScreen);
  // A vertex at z = 2 (w = 0.5) with u, v, j, i = 1, 0.5, 0.25, 100.
  const MeshVertex q = cameraPoint(0, 0, 2, 1.0f, 0.5f, 0.25f, 100.0f);
  const float kUnset = -7.0f;
  struct Case {
    int style;
    MapSize map;
    float a0, a1, a2, a3;
  };
  const Case cases[] = {
      {0, {}, 128, 64, kUnset, kUnset},          // texture8bpp
      {1, {}, 128, 64, kUnset, kUnset},          // texture32bpp
      {2, {}, 128, 64, kUnset, kUnset},          // texture32bppBlend
      {3, {}, 128, 64, kUnset, kUnset},          // offsets32bpp
      {4, {64, 32}, 31.5f, 7.75f, kUnset, kUnset},  // textureAnysize32bpp on 64 x 32
      {5, {}, 128, 64, 12800, 32},               // dualTexture32bpp: 256 w i, 256 w j
      {6, {}, 128, 64, 50, kUnset},              // textureGouraud32bpp: w i
      {7, {}, kUnset, kUnset, 50, kUnset},       // gouraud8bpp: w i
      {8, {}, 0.5f, 0.25f, 0.125f, kUnset},      // gouraud32bpp: w u, w v, w j
      {9, {}, kUnset, kUnset, kUnset, kUnset},   // the flat styles write none
      {10, {}, kUnset, kUnset, kUnset, kUnset},
      {11, {}, kUnset, kUnset, kUnset, kUnset},
      {12, {}, kUnset, kUnset, kUnset, kUnset},
  };
  for (const Case& c : cases) {
    ProjectedVertex p;
    for (float& a : p.a) a = kUnset;
    PerspectiveProjection::project(q, attributesForStyle(c.style), c.map, view, p);
    EXPECT_EQ(p.a[0], c.a0) << "style " << c.style;
    EXPECT_EQ(p.a[1], c.a1) << "style " << c.style;
    EXPECT_EQ(p.a[2], c.a2) << "style " << c.style;
    EXPECT_EQ(p.a[3], c.a3) << "style " << c.style;
  }
}

TEST(Projection, IntensityIsHeldToAByteBeforeScaling) {
  const ViewportMapping view = perspectiveViewport(kScreen);
  struct Case {
    float i;
    float a2;  // at w = 0.25
  };
  // 200 stays 200 (the row of the lookup table is the intensity), out-of-range values are held.
  const Case cases[] = {{200.0f, 50.0f}, {255.0f, 63.75f}, {300.0f, 63.75f}, {-4.0f, 0.0f}, {NAN, 0.0f}};
  for (VertexAttributes attributes : {VertexAttributes::gouraud8, VertexAttributes::textureGouraud}) {
    for (const Case& c : cases) {
      ProjectedVertex p;
      PerspectiveProjection::project(cameraPoint(0, 0, 4, 0, 0, 0, c.i), attributes, {}, view, p);
      EXPECT_EQ(p.a[2], c.a2) << c.i;
      // 65536 / w x a2 is the intensity in 16.16: its integer part is the row.
      EXPECT_EQ(static_cast<int>(65536.0f / p.w * p.a[2]) >> 16, static_cast<int>(c.a2 * 4.0f)) << c.i;
    }
  }
}

TEST(Projection, LinkHoldsTheProjection) {
  MeshVertex q;
  ProjectedVertex p;
  setProjection(q, &p);
  EXPECT_EQ(projectionOf(q), &p);
}
