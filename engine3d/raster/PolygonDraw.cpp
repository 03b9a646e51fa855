#include "engine3d/raster/PolygonDraw.h"

#include <cstring>

#include "core/FloatConversion.h"
#include "engine3d/raster/FpuPrecision.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/raster/StyleRasterizer.h"
#include "layers/drawing/AntialiasedLine.h"
#include "layers/pixels/RenderOps.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "layers/surfaces/Zbuffer.h"

namespace {

// How a dispatch row matches the render value r.
enum class RenderMatch {
  Any,      // every value
  Exactly,  // r == value
  KeyFlag,  // bit 0x100 of r set
};

struct DispatchRow {
  MaterialStyle style;
  RenderMatch match;
  int32_t render;
  bool readsOperation;  // r & 0xFF indexes renderOpTable: above 35 draws nothing
  PolygonRasterizer rasterize;
  TextureLoop texture = nullptr;
  AnysizeLoop anysize = nullptr;
  GouraudLoop gouraud = nullptr;
};

constexpr RenderMatch kAny = RenderMatch::Any, kExactly = RenderMatch::Exactly, kKeyFlag = RenderMatch::KeyFlag;

template <class Filler>
constexpr PolygonRasterizer kRaster = &StyleRasterizer<Filler>::drawPolygon;

// Style and render value to rasterizer and loop, each style's rows in the
// order its tests are made.
const DispatchRow kDispatch[] = {
    {MaterialStyle::texture8bpp, kAny, 0, false, kRaster<Texture8SpanFiller>},
    {MaterialStyle::texture32bpp, kExactly, 16, false, kRaster<TextureSpanFiller>, &textureAverageSpan},
    {MaterialStyle::texture32bpp, kExactly, 32, false, kRaster<TextureSpanFiller>, &textureCopySpan},
    {MaterialStyle::texture32bpp, kExactly, 33, false, kRaster<TextureSpanFiller>, &textureAddSaturatedSpan},
    {MaterialStyle::texture32bpp, kExactly, 35, false, kRaster<TextureSpanFiller>, &textureAddSpan},
    {MaterialStyle::texture32bpp, kExactly, 288, false, kRaster<TextureSpanFiller>, &textureKeySpan},
    {MaterialStyle::texture32bpp, kKeyFlag, 0, true, kRaster<TextureSpanFiller>, &textureKeyOpSpan},
    {MaterialStyle::texture32bpp, kAny, 0, true, kRaster<TextureSpanFiller>, &textureOpSpan},
    {MaterialStyle::texture32bppBlend, kAny, 0, false, kRaster<TextureBlendSpanFiller>},
    {MaterialStyle::offsets32bpp, kAny, 0, false, kRaster<TextureSpanFiller>, &offsetsSpan},
    {MaterialStyle::textureAnysize32bpp, kExactly, 288, false, kRaster<TextureAnysizeSpanFiller>, nullptr, &anysizeKeySpan},
    {MaterialStyle::textureAnysize32bpp, kKeyFlag, 0, true, kRaster<TextureAnysizeSpanFiller>, nullptr, &anysizeKeyOpSpan},
    {MaterialStyle::textureAnysize32bpp, kExactly, 32, false, kRaster<TextureAnysizeSpanFiller>, nullptr, &anysizeCopySpan},
    {MaterialStyle::textureAnysize32bpp, kAny, 0, true, kRaster<TextureAnysizeSpanFiller>, nullptr, &anysizeOpSpan},
    {MaterialStyle::dualTexture32bpp, kAny, 0, false, kRaster<DualTextureSpanFiller>},
    {MaterialStyle::textureGouraud32bpp, kAny, 0, false, kRaster<TextureGouraudSpanFiller>},
    {MaterialStyle::gouraud8bpp, kAny, 0, false, kRaster<Gouraud8SpanFiller>},
    {MaterialStyle::gouraud32bpp, kExactly, 32, false, kRaster<GouraudSpanFiller>, nullptr, nullptr, &gouraudCopySpan},
    {MaterialStyle::gouraud32bpp, kAny, 0, true, kRaster<GouraudSpanFiller>, nullptr, nullptr, &gouraudOpSpan},
    {MaterialStyle::flatColor8bpp, kAny, 0, false, kRaster<Flat8SpanFiller>},
    {MaterialStyle::flatPattern8bpp, kAny, 0, false, kRaster<Flat8SpanFiller>},
    {MaterialStyle::flatColor32bpp, kAny, 0, true, kRaster<FlatSpanFiller>},
    {MaterialStyle::flatPattern32bpp, kAny, 0, true, kRaster<FlatSpanFiller>},
};

bool matches(const DispatchRow& row, const DrawStyle& style) {
  if (row.style != style.style) return false;
  switch (row.match) {
    case RenderMatch::Any: return true;
    case RenderMatch::Exactly: return style.render == row.render;
    case RenderMatch::KeyFlag: return (style.render & kKeyedRenderFlag) != 0;
  }
  return false;
}

const DispatchRow* rowFor(const DrawStyle& style) {
  for (const DispatchRow& row : kDispatch)
    if (matches(row, style)) return row.readsOperation && !isRenderOp(style.render & 0xFF) ? nullptr : &row;
  return nullptr;
}

bool isPatternStyle(MaterialStyle style) { return style == MaterialStyle::flatPattern8bpp || style == MaterialStyle::flatPattern32bpp; }

// One frame's draw into one target.
class ListDraw {
 public:
  ListDraw(Layer32bpp& target, const Window& window, DrawStyleLookup styleOf)
      : styleOf_(styleOf), targetElements_(target.elementCount()) {
    settings_.destination = reinterpret_cast<uint8_t*>(target.pixels);
    settings_.pitch = target.width;
    settings_.clip = window.clipTo(target);
    settings_.target = PixelBounds{target.pixels, target.elementCount()};
  }

  DrawSettings& settings() { return settings_; }

  // The polygon's Material resolved; false when nothing of it can draw.
  bool resolve(const ProjectedPolygon& polygon, DrawStyle& style) const {
    style = styleOf_(polygon.material);
    return style.draws;
  }

  void dispatch(const ProjectedPolygon& polygon, const DrawStyle& style) {
    const DispatchRow* row = rowFor(style);
    if (!row) return;
    if (isPatternStyle(style.style) && style.patternElements < targetElements_) return;
    if (row->texture) settings_.textureLoop = row->texture;
    if (row->anysize) settings_.anysizeLoop = row->anysize;
    if (row->gouraud) settings_.gouraudLoop = row->gouraud;
    row->rasterize(polygon, style, settings_);
  }

  void dispatch(const ProjectedPolygon& polygon) {
    DrawStyle style;
    if (resolve(polygon, style)) dispatch(polygon, style);
  }

 private:
  DrawStyleLookup styleOf_;
  size_t targetElements_;
  DrawSettings settings_;
};

float depthOf(const ProjectedPolygon& polygon, int corner) {
  return corner < polygon.count && polygon.vertices[corner] ? polygon.vertices[corner]->w : 0.0f;
}

// One byte pass of the sort: records and keys from `from` to `to`, stable.
void bytePass(const ProjectedPolygon* from, const uint32_t* fromKeys, ProjectedPolygon* to, uint32_t* toKeys,
              int count, int shift) {
  int position[256] = {};
  for (int i = 0; i < count; ++i) ++position[(fromKeys[i] >> shift) & 0xFF];
  int sum = 0;
  for (int& p : position) {
    const int n = p;
    p = sum;
    sum += n;
  }
  for (int i = 0; i < count; ++i) {
    const int at = position[(fromKeys[i] >> shift) & 0xFF]++;
    std::memcpy(&to[at], &from[i], sizeof(ProjectedPolygon));
    toKeys[at] = fromKeys[i];
  }
}

}  // namespace

void depthSort() {
  PolygonBuffers& buffers = polygonBuffers();
  const int count = buffers.polygons.count();
  ProjectedPolygon* list = buffers.polygons.data();
  uint32_t* keys = buffers.sortKeys.data();
  for (int i = 0; i < count; ++i) {
    const float sum = depthOf(list[i], 2) + depthOf(list[i], 1) + depthOf(list[i], 0);
    const float scaled = sum * 10920.0f;
    keys[i] = static_cast<uint32_t>(roundToInt(scaled));
  }
  bytePass(list, keys, buffers.sortedPolygons.data(), buffers.sortKeysSwap.data(), count, 0);
  bytePass(buffers.sortedPolygons.data(), buffers.sortKeysSwap.data(), list, keys, count, 8);
}

void drawPolygonsPainter32(Layer32bpp& target, const Window& window, DrawStyleLookup styleOf) {
  depthSort();
  const LowQualityPrecision precision;
  ListDraw draw(target, window, styleOf);
  PolygonBuffers& buffers = polygonBuffers();
  for (int i = 0; i < buffers.polygons.count(); ++i) draw.dispatch(buffers.polygons[i]);
}

void drawPolygonsZbuffer32(Layer32bpp& target, const Window& window, Zbuffer& zbuffer, DrawStyleLookup styleOf) {
  const uint32_t frameTag = zbuffer.frameTag;
  depthSort();
  const LowQualityPrecision precision;
  if (zbuffer.depth.elementCount() < target.elementCount()) return;
  ListDraw draw(target, window, styleOf);
  DrawSettings& settings = draw.settings();
  settings.depthBuffer = zbuffer.depth.pixels;
  settings.frameTag = frameTag;
  settings.depthMode = DepthMode::TestAndWrite;

  PolygonBuffers& buffers = polygonBuffers();
  RecordPool<ProjectedPolygon*>& later = buffers.zbufferList;
  later.reset();
  for (int i = buffers.polygons.count() - 1; i >= 0; --i) {
    ProjectedPolygon& polygon = buffers.polygons[i];
    DrawStyle style;
    if (!draw.resolve(polygon, style)) continue;
    if (style.solid)
      draw.dispatch(polygon, style);
    else
      later.add() = &polygon;
  }
  settings.depthMode = DepthMode::TestOnly;
  for (int i = 0; i < later.count(); ++i) draw.dispatch(*later[i]);
}

void drawEdges(Layer32bpp& target, const Window& window, const Color32* shades, int render) {
  if (!shades || !isRenderOp(render)) return;
  AntialiasedLine line;
  AntialiasedLine::resetRowTable();
  line.shades = shades;
  line.render = render;
  const PolygonBuffers& buffers = polygonBuffers();
  for (int i = buffers.edges.count() - 1; i >= 0; --i) {
    const ProjectedEdge& edge = buffers.edges[i];
    if (!edge.v1 || !edge.v2) continue;
    line.x0 = edge.v1->sx;
    line.y0 = edge.v1->sy;
    line.x1 = edge.v2->sx;
    line.y1 = edge.v2->sy;
    line.drawClipped(target, window);
  }
}
