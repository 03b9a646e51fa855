// Polygons of four or more corners in the shaded styles (gouraud32bpp,
// gouraud8bpp, textureGouraud32bpp): one whose shades do not lie on one
// plane is drawn as its fan of triangles from the first corner, pixel for
// pixel as those triangles drawn on their own; one whose shades do is drawn
// whole, as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/raster/DrawFixture.h"
#include "engine3d/raster/PolygonDraw.h"
#include "engine3d/raster/Projection.h"
#include "engine3d/raster/StyleRasterizer.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"
#include "layers/surfaces/Zbuffer.h"

namespace {

class ShadedFan : public DrawFixture {
 protected:
  ShadedFan() : depth_(kWidth * kHeight, 0), depthLayer_(depth_.data(), kWidth, kHeight), zbuffer_(depthLayer_) {
    zbuffer_.frameTag = 0x01000000;
    for (uint32_t n = 0; n < 256; ++n) lut32_[n << 8] = n;
  }
  void draw(bool zbuffer) {
    if (zbuffer)
      drawPolygonsZbuffer32(target_, window_, zbuffer_, styleBehind);
    else
      drawPolygonsPainter32(target_, window_, styleBehind);
  }
  void clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0u);
    std::fill(depth_.begin(), depth_.end(), 0u);
    polygonBuffers().resetCounts();
  }
  uint8_t byteAt(int x, int y) const {
    uint8_t b = 0;
    std::memcpy(&b, reinterpret_cast<const uint8_t*>(pixels_.data()) + y * kWidth + x, 1);
    return b;
  }

  std::vector<uint32_t> depth_;
  Layer32bpp depthLayer_;
  Zbuffer zbuffer_;
  // textureGouraud32bpp reads texel 0 everywhere, and its table gives the
  // intensity row n the colour n.
  std::vector<uint8_t> map8_ = std::vector<uint8_t>(65536, 0);
  std::vector<uint32_t> lut32_ = std::vector<uint32_t>(65536, 0);
};

// The 8 x 8 square with the shade 64 at three corners and 192 at the last
// (the top right). Drawn whole it would take the plane of its first three
// corners, 64 everywhere. Its fan: (0, 1, 2), the lower left half, is 64; (0,
// 2, 3), the columns c >= r of row r (the diagonal's pixel centres start its
// spans), is 64 + 16 (x - y), read at (c, r + 0.5): 56 + 16 (c - r).
int fanShade(int c, int r) { return c < r ? 64 : 56 + 16 * (c - r); }

struct UnevenCase {
  const char* name;
  MaterialStyle style;
  int render;
  int attribute;  // the attribute the style reads as the shade
  int shift;      // where the shade lands in the 32-bit pixel; -1: the 8-bit byte
};
const UnevenCase kUneven[] = {
    {"gouraud32bpp red", MaterialStyle::gouraud32bpp, 32, 0, 16},
    // An adding render value: a pixel drawn twice along the diagonal would
    // show twice the shade, one missed would stay 0.
    {"gouraud32bpp green, added", MaterialStyle::gouraud32bpp, 35, 1, 8},
    {"gouraud32bpp blue", MaterialStyle::gouraud32bpp, 32, 2, 0},
    {"textureGouraud32bpp intensity", MaterialStyle::textureGouraud32bpp, 32, 2, 0},
    {"gouraud8bpp intensity", MaterialStyle::gouraud8bpp, 32, 2, -1},
};

}  // namespace

TEST_F(ShadedFan, UnevenShadesDrawTheFanFromTheFirstCorner) {
  for (const UnevenCase& c : kUneven) {
    for (bool zbuffer : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (zbuffer ? ", z-buffer" : ", painter"));
      DrawStyle style = styleOf(c.style, c.render);
      style.map8 = map8_.data();
      style.lut32 = lut32_.data();
      clear();
      Corner corners[4] = {{0, 0}, {0, 8}, {8, 8}, {8, 0}};
      float* shades[4] = {&corners[0].a0, &corners[1].a0, &corners[2].a0, &corners[3].a0};
      for (int k = 0; k < 4; ++k) shades[k][c.attribute] = k == 3 ? 192.0f : 64.0f;
      addPolygon(style, {corners[0], corners[1], corners[2], corners[3]});
      EXPECT_FALSE(shadesFitPlane(polygonBuffers().polygons[0], 1u << c.attribute));
      draw(zbuffer);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const bool inside = x < 8 && y < 8;
          const uint32_t shade = inside ? static_cast<uint32_t>(fanShade(x, y)) : 0u;
          if (c.shift < 0)
            ASSERT_EQ(byteAt(x, y), shade) << "pixel " << x << ", " << y;
          else
            ASSERT_EQ(at(x, y), shade << c.shift) << "pixel " << x << ", " << y;
        }
    }
  }
}

TEST_F(ShadedFan, EvenShadesDrawTheWholePolygon) {
  // The blue shade 10 + 8 x + 4 y over the square (read at (c, r + 0.5)):
  // the plane of any three corners, so the whole polygon draws it.
  const DrawStyle style = styleOf(MaterialStyle::gouraud32bpp);
  auto blue = [](float x, float y) { return 10.0f + 8.0f * x + 4.0f * (y - 0.5f); };
  addPolygon(style, {{0, 0, 0, 0, blue(0, 0)}, {0, 8, 0, 0, blue(0, 8)}, {8, 8, 0, 0, blue(8, 8)}, {8, 0, 0, 0, blue(8, 0)}});
  EXPECT_TRUE(shadesFitPlane(polygonBuffers().polygons[0], kAttrColour));
  draw(false);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(at(x, y), x < 8 && y < 8 ? static_cast<uint32_t>(10 + 8 * x + 4 * y) : 0u) << x << ", " << y;
}

TEST_F(ShadedFan, TheFanDrawsAsItsTrianglesOnTheirOwn) {
  // Random convex polygons of 4 to 8 corners with random 1/z and shades:
  // drawn whole (it takes the fan) and as its triangles, each a polygon,
  // the pictures and depth words are the same.
  const DrawStyle styles[] = {styleOf(MaterialStyle::gouraud32bpp), styleOf(MaterialStyle::gouraud32bpp, 35),
                              styleOf(MaterialStyle::gouraud8bpp)};
  int fanned = 0;
  for (uint32_t caseNo = 0; caseNo < 300; ++caseNo) {
    CaseRandom random(caseNo);
    const DrawStyle& style = styles[caseNo % 3];
    const int count = 4 + random.below(kMaxPolygonCorners - 3);
    const float cx = static_cast<float>(random.below(320)) / 10.0f;
    const float cy = static_cast<float>(random.below(240)) / 10.0f;
    const float radius = 2.0f + static_cast<float>(random.below(200)) / 10.0f;
    std::vector<Corner> corners(count);
    for (int i = 0; i < count; ++i) {
      const float angle = 6.2831853f * (static_cast<float>(i) + static_cast<float>(random.below(50)) / 100.0f) /
                          static_cast<float>(count);
      Corner& c = corners[i];
      c.x = cx + radius * std::sin(angle);
      c.y = cy + radius * std::cos(angle);
      c.w = 0.05f + static_cast<float>(random.below(1000)) / 1000.0f;
      c.a0 = static_cast<float>(random.below(256)) * c.w;
      c.a1 = static_cast<float>(random.below(256)) * c.w;
      c.a2 = static_cast<float>(random.below(256)) * c.w;
    }
    for (bool zbuffer : {false, true}) {
      clear();
      ProjectedPolygon& whole = addPolygon(style, {});
      for (const Corner& c : corners) {
        ProjectedVertex& v = polygonBuffers().vertices.add();
        v = ProjectedVertex{c.x, c.y - 0.5f, firstRowOf(c.y), {c.a0, c.a1, c.a2, c.a3}, c.w};
        whole.vertices[whole.count++] = &v;
      }
      const bool fits = shadesFitPlane(whole, style.style == MaterialStyle::gouraud8bpp ? kAttrIntensity : kAttrColour);
      fanned += !fits;
      draw(zbuffer);
      const std::vector<uint32_t> pixels = pixels_, depth = depth_;
      clear();
      for (int k = 1; k + 1 < count; ++k) addPolygon(style, {corners[0], corners[k], corners[k + 1]});
      draw(zbuffer);
      if (fits) continue;
      ASSERT_EQ(pixels, pixels_) << "case " << caseNo << (zbuffer ? ", z-buffer" : ", painter");
      ASSERT_EQ(depth, depth_) << "case " << caseNo;
    }
  }
  EXPECT_GT(fanned, 290);
}

TEST(ShadesFitPlane, PlanarShadesFitAndAnEighthOfAStepOffDoesNot) {
  // Quads on planes in camera space, of every size and slant, with shades
  // that are affine over the plane (so that the projected shades are
  // affine on screen, up to the projection's float rounding), projected as
  // the scene is: they fit. Moving the last corner's shade by 1/8 of a step
  // puts it off the plane of the first three by that much: it does not.
  const ViewportMapping view{160.0f, 100.0f, 160.0f, 100.0f};
  int checked = 0, perturbed = 0;
  for (uint32_t caseNo = 0; caseNo < 8000; ++caseNo) {
    CaseRandom random(caseNo);
    auto real = [&](float low, float high) {
      return low + (high - low) * static_cast<float>(random.below(100001)) / 100000.0f;
    };
    // A parallelogram p + s e1 + t e2 of the plane, near and small or far and large.
    const float size = caseNo % 4 == 0 ? real(0.01f, 0.5f) : real(0.5f, 200.0f);
    const float z = real(1.5f, 600.0f);
    const float px = real(-0.6f, 0.6f) * z, py = real(-0.6f, 0.6f) * z;
    const float e1[3] = {size, real(-0.3f, 0.3f) * size, real(-2.0f, 2.0f) * size};
    const float e2[3] = {real(-0.3f, 0.3f) * size, size * real(0.05f, 1.0f), real(-2.0f, 2.0f) * size};
    // A trapezoid now and then: the last corner moved along the first edge.
    const float stretch = random.below(3) == 0 ? real(0.2f, 1.8f) : 1.0f;
    const float st[4][2] = {{0, 0}, {0, 1}, {stretch, 1}, {1, 0}};
    float shade0 = real(0.0f, 255.0f), shadeS = real(-255.0f, 255.0f), shadeT = real(-255.0f, 255.0f);
    MeshVertex q[4];
    ProjectedVertex v[4];
    ProjectedPolygon polygon;
    polygon.count = 4;
    bool inside = true;
    for (int k = 0; k < 4; ++k) {
      const float s = st[k][0], t = st[k][1];
      q[k].position = {px + s * e1[0] + t * e2[0], py + s * e1[1] + t * e2[1], z + s * e1[2] + t * e2[2]};
      inside = inside && q[k].position.z >= 1.0f;
      // Red, green and blue affine over the plane; held inside 0..255 as lighting gives them.
      const float shade = std::clamp(shade0 + s * shadeS + t * shadeT, 0.0f, 255.0f);
      q[k].u = shade;
      q[k].v = 255.0f - shade;
      q[k].j = 20.0f + shade * 0.5f;
      PerspectiveProjection::project(q[k], VertexAttributes::gouraud32, MapSize{}, view, v[k]);
      polygon.vertices[k] = &v[k];
    }
    // The clamp bends the shades where it acts; keep the planes it leaves alone.
    bool affine = true;
    for (int k = 0; k < 4; ++k) {
      const float raw = shade0 + st[k][0] * shadeS + st[k][1] * shadeT;
      affine = affine && raw >= 0.0f && raw <= 255.0f;
    }
    if (!inside || !affine) continue;
    ++checked;
    ASSERT_TRUE(shadesFitPlane(polygon, kAttrColour)) << "case " << caseNo;
    // On a quad of a few pixels each way, inside the 320 x 200 screen and
    // not seen almost edge on (its first three corners span an eighth of
    // the box round it), rounding allows far less.
    float left = v[0].sx, right = v[0].sx, top = v[0].sy, bottom = v[0].sy;
    for (const ProjectedVertex& corner : v) {
      left = std::min(left, corner.sx);
      right = std::max(right, corner.sx);
      top = std::min(top, corner.sy);
      bottom = std::max(bottom, corner.sy);
    }
    const float spanned =
        std::fabs((v[0].sx - v[2].sx) * (v[1].sy - v[2].sy) - (v[1].sx - v[2].sx) * (v[0].sy - v[2].sy)) / 2.0f;
    if (right - left < 4.0f || bottom - top < 4.0f || left < 0.0f || right > 320.0f || top < 0.0f || bottom > 200.0f ||
        spanned < (right - left) * (bottom - top) / 8.0f)
      continue;
    ++perturbed;
    // An eighth of a step on a parallelogram; half a step on a trapezoid,
    // whose last corner may lie far outside the other three.
    v[3].a[2] = (q[3].j + (stretch == 1.0f ? 0.125f : 0.5f)) * v[3].w;
    ASSERT_FALSE(shadesFitPlane(polygon, kAttrColour)) << "case " << caseNo;
    ASSERT_TRUE(shadesFitPlane(polygon, kAttrUV)) << "case " << caseNo;
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(perturbed, 300);
}

TEST_F(ShadedFan, NoShadeWrapsOrCarriesIntoTheNextChannel) {
  // The triangle (0, 0), (8, 8), (8, 0), its shade 0 at the first two
  // corners and `top` at the last: top / 8 (x - y), read at (c, r + 0.5) in
  // the columns c >= r of row r. A span's first pixel is read half a pixel
  // left of its centre, below 0 on the diagonal, and with top 400 the shade
  // passes 255 toward the right: both are held at the range's ends, with the
  // other channels and the alpha byte left 0. An intensity (the row of a
  // lookup table) is held the same way, never wrapping to row 255.
  struct Case {
    const char* name;
    MaterialStyle style;
    int attribute;
    int shift;  // -1: the 8-bit byte
    float top;
  };
  const Case cases[] = {
      {"red", MaterialStyle::gouraud32bpp, 0, 16, 400.0f},
      {"green", MaterialStyle::gouraud32bpp, 1, 8, 400.0f},
      {"blue", MaterialStyle::gouraud32bpp, 2, 0, 400.0f},
      {"8-bit intensity", MaterialStyle::gouraud8bpp, 2, -1, 255.0f},
      {"textured intensity", MaterialStyle::textureGouraud32bpp, 2, 0, 255.0f},
  };

  for (const Case& c : cases)
    for (PixelPath path : {PixelPath::Reference, PixelPath::Fast})
      for (bool zbuffer : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (path == PixelPath::Reference ? ", reference" : ", fast") +
                     (zbuffer ? ", z-buffer" : ", painter"));
        setPixelPath(path);
        clear();
        Corner corners[3] = {{0, 0}, {8, 8}, {8, 0}};
        (&corners[2].a0)[c.attribute] = c.top;
        DrawStyle style = styleOf(c.style);
        style.map8 = map8_.data();
        style.lut32 = lut32_.data();
        addPolygon(style, {corners[0], corners[1], corners[2]});
        draw(zbuffer);
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) {
            // top / 8 (c - r - 0.5) in sixteenths, floored, held to 0..255.
            const int sixteenths = static_cast<int>(c.top) * (2 * (x - y) - 1);
            const uint32_t shade =
                x < 8 && y < 8 && x >= y ? static_cast<uint32_t>(std::clamp(sixteenths >> 4, 0, 255)) : 0u;
            if (c.shift < 0)
              ASSERT_EQ(byteAt(x, y), shade) << "pixel " << x << ", " << y;
            else
              ASSERT_EQ(at(x, y), shade << c.shift) << "pixel " << x << ", " << y;
          }
      }
  resetPixelPathForTests();
}
