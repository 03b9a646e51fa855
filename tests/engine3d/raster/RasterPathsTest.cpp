// The rasterizer's whole-span fills and the per-polygon choices against the
// definitions: random polygons of every style and render value, drawn by the
// painter and the depth-buffered draw on each pixel path, give the same
// pictures and depth words; so do lists that carry the projection's row
// flags and lists that do not. Keyed by case number.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine3d/raster/DrawFixture.h"
#include "engine3d/raster/PolygonDraw.h"
#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"
#include "layers/surfaces/Zbuffer.h"

namespace {

struct Picture {
  std::vector<uint32_t> pixels, depth;
  bool operator==(const Picture&) const = default;
};

// One case: its target, layers, styles and polygons, drawn on one path.
class RandomScene {
 public:
  explicit RandomScene(uint32_t caseNo) {
    CaseRandom random(caseNo);
    const int widths[] = {24, 97, 256, 700};
    width_ = widths[random.below(4)];
    height_ = width_ == 700 ? 6 : width_ == 256 ? 20 : 1 + random.below(40);
    // Now and then the map is the target itself (a 256-wide picture drawn
    // onto its own texture), which the fills must read in order.
    selfMapped_ = width_ == 256 && random.below(3) == 0;
    map_ = random.pixels(65536);
    smallMap_ = random.pixels(static_cast<size_t>(13 * 9));
    lut32_ = random.pixels(65536);
    map8_ = random.bytes(65536);
    back8_ = random.bytes(65536);
    lut8_ = random.bytes(65536);
    start_ = random.pixels(static_cast<size_t>(std::max(width_ * height_, 65536)));
    depthStart_.assign(start_.size(), 0);
    for (uint32_t& d : depthStart_) d = random.below(3) == 0 ? 0 : (random.next() & 0x00FFFFFF) | 0x01000000;
    frameTag_ = random.below(2) ? 0x01000000 : 0x02000000;
    zbuffer_ = random.below(2) == 0;
    // The whole target, or a window that cuts into it or passes it.
    if (random.below(3) == 0)
      window_ = Window(random.below(height_ + 1) - 3, random.below(height_ + 6), random.below(width_ + 1) - 3,
                       random.below(width_ + 6));
    else
      window_ = Window(0, height_, 0, width_);

    for (DrawStyle& s : styles_) {
      s.draws = true;
      s.style = static_cast<MaterialStyle>(random.below(13));
      const int renders[] = {16, 32, 33, 34, 35, 288, 289, 300, random.below(36), random.below(36) | 0x100, 12};
      s.render = renders[random.below(11)];
      s.solid = random.below(3) != 0;
      s.map32 = s.style == MaterialStyle::textureAnysize32bpp ? smallMap_.data() : map_.data();
      s.mapWidth = s.style == MaterialStyle::textureAnysize32bpp ? 13 : 256;
      s.mapHeight = s.style == MaterialStyle::textureAnysize32bpp ? 9 : 256;
      if (s.style == MaterialStyle::offsets32bpp)
        for (int i = 0; i < 16; ++i) map_[random.below(65536)] = static_cast<uint32_t>(random.below(9) - 4);
      s.map8 = map8_.data();
      s.back8 = back8_.data();
      s.lut8 = lut8_.data();
      s.lut32 = lut32_.data();
      s.patternElements = start_.size();
      if (s.style == MaterialStyle::flatPattern32bpp) s.map32 = map_.data();
      if (s.style == MaterialStyle::flatPattern8bpp) s.back8 = back8_.data();
    }
    const int polygons = 1 + random.below(8);
    for (int p = 0; p < polygons; ++p) {
      RandomPolygon polygon;
      polygon.style = random.below(4);
      polygon.colour = random.next();
      polygon.count = 3 + random.below(kMaxPolygonCorners - 2);
      // Corners round a centre, in the winding that draws, small or large.
      const float cx = static_cast<float>(random.below(width_ * 10)) / 10.0f;
      const float cy = static_cast<float>(random.below(height_ * 10 + 10)) / 10.0f - 0.5f;
      const float radius = random.below(3) == 0 ? 0.3f + static_cast<float>(random.below(30)) / 10.0f
                                                : static_cast<float>(1 + random.below(width_));
      for (int i = 0; i < polygon.count; ++i) {
        const float angle = 6.2831853f * (static_cast<float>(i) + static_cast<float>(random.below(50)) / 100.0f) /
                            static_cast<float>(polygon.count);
        Corner& c = polygon.corners[i];
        c.x = cx + radius * std::sin(angle);
        c.y = cy + radius * std::cos(angle);
        c.w = random.below(8) == 0 ? 1.0f : 0.05f + static_cast<float>(random.below(1000)) / 1000.0f;
        c.a0 = static_cast<float>(random.below(60000)) / 100.0f * c.w;
        c.a1 = static_cast<float>(random.below(60000)) / 100.0f * c.w;
        c.a2 = static_cast<float>(random.below(30000)) / 100.0f * c.w;
        c.a3 = static_cast<float>(random.below(30000)) / 100.0f * c.w;
        if (random.below(4) == 0) c.a0 = c.a1 = c.a2 = c.a3 = static_cast<float>(random.below(256)) * c.w;
      }
      polygons_.push_back(polygon);
    }
  }

  // With `rowFlags`, the list carries the projection's row flags, so the
  // draws pass by the polygons whose corners share one first row.
  Picture draw(PixelPath path, bool rowFlags = false) {
    setPixelPath(path);
    Picture out{start_, depthStart_};
    Layer32bpp target(out.pixels.data(), width_, height_);
    Layer32bpp depthLayer(out.depth.data(), width_, height_);
    Zbuffer zbuffer(depthLayer);
    zbuffer.frameTag = frameTag_;
    if (selfMapped_)
      for (DrawStyle& s : styles_)
        if (s.style != MaterialStyle::flatPattern32bpp && s.mapWidth == 256) s.map32 = out.pixels.data();
    PolygonBuffers& b = polygonBuffers();
    b.resetCounts();
    for (const RandomPolygon& polygon : polygons_) {
      ProjectedPolygon& p = b.polygons.add();
      p = ProjectedPolygon{};
      p.material = const_cast<Material*>(asMaterial(styles_[polygon.style]));
      p.color = polygon.colour;
      for (int i = 0; i < polygon.count; ++i) {
        const Corner& c = polygon.corners[i];
        ProjectedVertex& v = b.vertices.add();
        v = ProjectedVertex{c.x, c.y - 0.5f, firstRowOf(c.y), {c.a0, c.a1, c.a2, c.a3}, c.w};
        p.vertices[p.count++] = &v;
      }
      if (rowFlags) b.spansRows.add() = reachesTwoRows(p);
    }
    if (zbuffer_)
      drawPolygonsZbuffer32(target, window_, zbuffer, styleBehind);
    else
      drawPolygonsPainter32(target, window_, styleBehind);
    setPixelPath(PixelPath::Fast);
    return out;
  }

 private:
  struct RandomPolygon {
    int style = 0;
    uint32_t colour = 0;
    int count = 0;
    Corner corners[kMaxPolygonCorners];
  };
  int width_ = 0, height_ = 0;
  bool selfMapped_ = false, zbuffer_ = false;
  uint32_t frameTag_ = 0;
  Window window_;
  std::vector<uint32_t> map_, smallMap_, lut32_, start_, depthStart_;
  std::vector<uint8_t> map8_, back8_, lut8_;
  DrawStyle styles_[4];
  std::vector<RandomPolygon> polygons_;
};

class RasterPaths : public ::testing::Test {
 protected:
  RasterPaths() {
    initPolygonLists(16, 128, 8);
    initZbufferList(16);
  }
  ~RasterPaths() override {
    resetPolygonBuffersForTests();
    resetPixelPathForTests();
  }
};

}  // namespace

TEST_F(RasterPaths, FastFillsDrawWhatTheDefinitionsDraw) {
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    RandomScene scene(caseNo);
    const Picture reference = scene.draw(PixelPath::Reference);
    ASSERT_TRUE(scene.draw(PixelPath::Sse2) == reference) << "case " << caseNo << " (SSE2)";
    ASSERT_TRUE(scene.draw(PixelPath::Avx2) == reference) << "case " << caseNo << " (AVX2)";
    ASSERT_TRUE(scene.draw(PixelPath::Fast) == reference) << "case " << caseNo << " (fast)";
  }
}

TEST_F(RasterPaths, PolygonsPassedByForTheirRowsWouldDrawNothing) {
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    RandomScene scene(caseNo);
    const Picture unflagged = scene.draw(PixelPath::Fast);
    ASSERT_TRUE(scene.draw(PixelPath::Fast, true) == unflagged) << "case " << caseNo;
  }
}
