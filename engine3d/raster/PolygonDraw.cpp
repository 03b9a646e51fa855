#include "engine3d/raster/PolygonDraw.h"

#include <cstddef>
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

  // A polygon's Material resolved to its style and dispatch row (none when
  // nothing of it can draw). The Materials hold still during a draw, so the
  // last two Materials met are kept resolved: a run of polygons of one
  // Material, or two meshes' polygons mixed by the depth sort, resolve each
  // Material once.
  struct Resolved {
    const Material* material = nullptr;
    DrawStyle style;
    const DispatchRow* row = nullptr;
  };
  const Resolved& resolve(const ProjectedPolygon& polygon) {
    if (last_ && last_->material == polygon.material) return *last_;
    for (int i = 0; i < known_; ++i)
      if (kept_[i].material == polygon.material) return *(last_ = &kept_[i]);
    int taken = known_;
    if (known_ < 2) {
      ++known_;
    } else {
      taken = replace_;
      replace_ ^= 1;
    }
    Resolved& slot = kept_[taken];
    last_ = &slot;
    slot.material = polygon.material;
    slot.style = styleOf_(polygon.material);
    slot.row = slot.style.draws ? rowFor(slot.style) : nullptr;
    if (slot.row && isPatternStyle(slot.style.style) && slot.style.patternElements < targetElements_)
      slot.row = nullptr;
    return slot;
  }

  void dispatch(const ProjectedPolygon& polygon, const Resolved& resolved) {
    const DispatchRow* row = resolved.row;
    if (!row) return;
    if (row->texture) settings_.textureLoop = row->texture;
    if (row->anysize) settings_.anysizeLoop = row->anysize;
    if (row->gouraud) settings_.gouraudLoop = row->gouraud;
    row->rasterize(polygon, resolved.style, settings_);
  }

  void dispatch(const ProjectedPolygon& polygon) { dispatch(polygon, resolve(polygon)); }

 private:
  DrawStyleLookup styleOf_;
  size_t targetElements_;
  DrawSettings settings_;
  int known_ = 0;    // entries of kept_ in use
  int replace_ = 0;  // the entry a third Material takes (the older one)
  Resolved kept_[2];
  const Resolved* last_ = nullptr;  // the entry resolve gave last
};

// Brings a record's first and last byte (its one or two cache lines) toward
// the cache.
template <class T>
void prefetchRecord(const T* record) {
  const char* bytes = reinterpret_cast<const char*>(record);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + sizeof(T) - 1);
}

// Brings the corners of a polygon toward the cache. After the depth sort
// the corners of consecutive polygons lie far apart in the vertex buffer,
// and a small polygon costs little more than waiting for them: the sort's walk
// calls this a few polygons ahead of the one it draws.
void prefetchCorners(const ProjectedPolygon& polygon) {
  const int corners = polygon.count < kMaxPolygonCorners ? polygon.count : kMaxPolygonCorners;
  for (int i = 0; i < corners; ++i) {
    if (!polygon.vertices[i]) return;
    prefetchRecord(polygon.vertices[i]);
  }
}

// A record copied as far as its corners reach: the material, colour and
// count, then the corner slots it uses (those past its count are never read;
// a triangle's fit in the first part).
void copyRecord(const ProjectedPolygon& from, ProjectedPolygon& to) {
  constexpr size_t kFirstPart = offsetof(ProjectedPolygon, vertices) + 4 * sizeof(ProjectedVertex*);
  static_assert(kFirstPart <= sizeof(ProjectedPolygon));
  std::memcpy(static_cast<void*>(&to), &from, kFirstPart);
  if (from.count > 4)
    std::memcpy(reinterpret_cast<char*>(&to) + kFirstPart, reinterpret_cast<const char*>(&from) + kFirstPart,
                sizeof(ProjectedPolygon) - kFirstPart);
}

// Turns the 256 counts into the first position of each byte value.
void startPositions(uint32_t (&counts)[256]) {
  uint32_t sum = 0;
  for (uint32_t& c : counts) {
    const uint32_t n = c;
    c = sum;
    sum += n;
  }
}

// The depth sort. The keys are those the projection stored beside the list
// (made here from the corners when the list was filled otherwise). The two
// stable byte passes run over polygon numbers, reading the keys from their
// compact array (which stays in cache), not over whole records: the first
// orders the numbers by the low byte of their keys, the second, stable, by
// the next byte; the order is the one two byte passes
// over the records give. Each record is then copied once, in that order, into
// the second buffer, which takes the list's place. A draw has the records
// copied as it reaches them (near to far or far to near), so that it reads
// each record once; whatever is left is copied when the sort goes out of
// scope, so the list always ends sorted.
class DepthSort {
 public:
  enum class Walk { farToNear, nearToFar };

  explicit DepthSort(Walk walk)
      : buffers_(polygonBuffers()),
        count_(buffers_.polygons.count()),
        list_(buffers_.polygons.data()),
        sorted_(buffers_.sortedPolygons.data()),
        order_(buffers_.sortOrder.data()),
        spans_(buffers_.spansRows.count() == count_ ? buffers_.spansRows.data() : nullptr),
        walk_(walk),
        next_(walk == Walk::farToNear ? 0 : count_ - 1) {
    uint32_t* keys = buffers_.sortKeys.data();
    uint32_t* byLow = buffers_.sortKeysSwap.data();
    if (buffers_.sortKeys.count() != count_)
      for (int i = 0; i < count_; ++i) keys[i] = depthSortKey(list_[i]);
    uint32_t low[256] = {}, high[256] = {};
    for (int i = 0; i < count_; ++i) {
      const uint32_t key = keys[i];
      ++low[key & 0xFF];
      ++high[(key >> 8) & 0xFF];
    }
    startPositions(low);
    startPositions(high);
    for (int i = 0; i < count_; ++i) byLow[low[keys[i] & 0xFF]++] = static_cast<uint32_t>(i);
    for (int n = 0; n < count_; ++n) {
      const uint32_t i = byLow[n];
      order_[high[(keys[i] >> 8) & 0xFF]++] = i;
    }
  }

  ~DepthSort() {
    copyRest();
    // The keys in sorted order into the second key array, which then takes
    // the first's place (both have the list's capacity).
    RecordPool<uint32_t>& keys = buffers_.sortKeys;
    const uint32_t* unsorted = keys.data();
    uint32_t* inOrder = buffers_.sortKeysSwap.data();
    for (int n = 0; n < count_; ++n) inOrder[n] = unsorted[order_[n]];
    if (!keys.swapRecords(buffers_.sortKeysSwap) && count_ > 0)
      std::memcpy(keys.data(), inOrder, static_cast<size_t>(count_) * sizeof(uint32_t));
    if (keys.count() != count_) {
      keys.reset();
      for (int n = 0; n < count_; ++n) keys.add();
    }
    // The row flags likewise, where there are any.
    if (spans_) {
      uint8_t* flagsInOrder = buffers_.spansRowsSwap.data();
      for (int n = 0; n < count_; ++n) flagsInOrder[n] = spans_[order_[n]];
      if (!buffers_.spansRows.swapRecords(buffers_.spansRowsSwap) && count_ > 0)
        std::memcpy(buffers_.spansRows.data(), flagsInOrder, static_cast<size_t>(count_));
    }
    if (!buffers_.polygons.swapRecords(buffers_.sortedPolygons) && count_ > 0)
      std::memcpy(buffers_.polygons.data(), sorted_, static_cast<size_t>(count_) * sizeof(ProjectedPolygon));
  }
  DepthSort(const DepthSort&) = delete;
  DepthSort& operator=(const DepthSort&) = delete;

  int count() const { return count_; }

  // The next record of the walk, copied into its sorted place, where it stays.
  // The records kAhead * 2 steps ahead are brought toward the cache, and the
  // corners of those kAhead steps ahead, whose records came earlier, so the
  // rasterizer seldom waits on either.
  ProjectedPolygon& next() {
    const int n = next_;
    const int step = walk_ == Walk::farToNear ? 1 : -1;
    const int ahead = n + step * kAhead, further = n + step * 2 * kAhead;
    if (further >= 0 && further < count_) prefetchRecord(&list_[order_[further]]);
    if (ahead >= 0 && ahead < count_ && mayCover(order_[ahead])) prefetchCorners(list_[order_[ahead]]);
    const uint32_t at = order_[n];
    copyRecord(list_[at], sorted_[n]);
    lastMayCover_ = mayCover(at);
    next_ += step;
    return sorted_[n];
  }

  // False when the record next() gave last covers no pixel centre (its
  // corners share one first row, as the projection noted): the draws pass
  // it by, as the rasterizer would, without reading its corners.
  bool lastMayCover() const { return lastMayCover_; }

 private:
  // The records the walk has not reached, copied with no corners brought
  // toward the cache (nothing draws them here).
  void copyRest() {
    const int step = walk_ == Walk::farToNear ? 1 : -1;
    for (; next_ >= 0 && next_ < count_; next_ += step) {
      const int further = next_ + step * 2 * kAhead;
      if (further >= 0 && further < count_) prefetchRecord(&list_[order_[further]]);
      copyRecord(list_[order_[next_]], sorted_[next_]);
    }
  }

  bool mayCover(uint32_t listIndex) const { return !spans_ || spans_[listIndex] != 0; }

  static constexpr int kAhead = 8;
  PolygonBuffers& buffers_;
  const int count_;
  const ProjectedPolygon* list_;
  ProjectedPolygon* sorted_;
  uint32_t* order_;
  const uint8_t* spans_;  // the projection's row flags, in list order, or none
  const Walk walk_;
  int next_;
  bool lastMayCover_ = true;
};

}  // namespace

void depthSort() { const DepthSort sort(DepthSort::Walk::farToNear); }

void drawPolygonsPainter32(Layer32bpp& target, const Window& window, DrawStyleLookup styleOf) {
  DepthSort sort(DepthSort::Walk::farToNear);
  const LowQualityPrecision precision;
  ListDraw draw(target, window, styleOf);
  for (int n = 0; n < sort.count(); ++n) {
    const ProjectedPolygon& polygon = sort.next();
    if (sort.lastMayCover()) draw.dispatch(polygon);
  }
}

void drawPolygonsZbuffer32(Layer32bpp& target, const Window& window, Zbuffer& zbuffer, DrawStyleLookup styleOf) {
  const uint32_t frameTag = zbuffer.frameTag;
  DepthSort sort(DepthSort::Walk::nearToFar);
  const LowQualityPrecision precision;
  if (zbuffer.depth.elementCount() < target.elementCount()) return;
  ListDraw draw(target, window, styleOf);
  DrawSettings& settings = draw.settings();
  settings.depthBuffer = zbuffer.depth.pixels;
  settings.frameTag = frameTag;
  settings.depthMode = DepthMode::TestAndWrite;

  RecordPool<ProjectedPolygon*>& later = polygonBuffers().zbufferList;
  later.reset();
  for (int n = 0; n < sort.count(); ++n) {
    ProjectedPolygon& polygon = sort.next();
    if (!sort.lastMayCover()) continue;  // draws nothing in either pass
    const ListDraw::Resolved& resolved = draw.resolve(polygon);
    if (!resolved.row) continue;  // draws nothing in either pass
    if (resolved.style.solid)
      draw.dispatch(polygon, resolved);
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
