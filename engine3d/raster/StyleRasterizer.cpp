#include "engine3d/raster/StyleRasterizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "core/FloatConversion.h"

namespace {

// Attribute k of a corner: a0..a3, then w as the fifth.
// The loops over them are unrolled, so the values live in registers and
// never pass through memory between rows.
constexpr int kValues = 5;
float valueOf(const ProjectedVertex& v, int k) { return k < 4 ? v.a[k] : v.w; }

int64_t addSaturated(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? LLONG_MAX : LLONG_MIN;
}

int64_t mulSaturated(int64_t a, int64_t b) {
  int64_t product;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a > 0) == (b > 0) ? LLONG_MAX : LLONG_MIN;
}

// Twice the signed screen area of three corners, as the gradients take it:
// 0 when they lie on one line.
float screenArea(const ProjectedVertex& p0, const ProjectedVertex& p1, const ProjectedVertex& p2) {
  return (p0.sx - p2.sx) * (p1.sy - p2.sy) - (p1.sx - p2.sx) * (p0.sy - p2.sy);
}

// The first three corners, in list order, that do not lie on one line on
// screen: the ones the gradients come from. False when there are none.
bool planeCorners(const ProjectedPolygon& polygon, int (&corner)[3]) {
  const int n = std::min(polygon.count, kMaxPolygonCorners);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k)
        if (screenArea(*polygon.vertices[i], *polygon.vertices[j], *polygon.vertices[k]) != 0.0f) {
          corner[0] = i;
          corner[1] = j;
          corner[2] = k;
          return true;
        }
  return false;
}

// The gradients over three corners that do not lie on one line.
void gradientsOver(const ProjectedVertex& p0, const ProjectedVertex& p1, const ProjectedVertex& p2,
                   PlaneGradients& out) {
  const float dy12 = p1.sy - p2.sy;
  const float dy02 = p0.sy - p2.sy;
  const float n = 1.0f / screenArea(p0, p1, p2);
  #pragma GCC unroll 5
  for (int k = 0; k < kValues; ++k) {
    const float v2 = valueOf(p2, k);
    const float g = n * (dy12 * (valueOf(p0, k) - v2) - dy02 * (valueOf(p1, k) - v2));
    (k < 4 ? out.g[k] : out.gw) = g;
  }
}

// Whether the gradients of the values in `used` (bit k for a_k, bit 4 for w)
// are all finite; the others are never read, so whatever they hold decides
// nothing.
bool allFinite(const PlaneGradients& g, unsigned used) {
  for (int k = 0; k < 4; ++k)
    if ((used >> k & 1u) && !std::isfinite(g.g[k])) return false;
  return !(used >> 4 & 1u) || std::isfinite(g.gw);
}

// One chain of the outline: its current corner, the direction it walks,
// the rows left on its edge and, in 16.16, its x and the slope per row; the
// start chain also carries the values and their steps per row.
struct Chain {
  int corner = 0;
  int direction = 1;
  int64_t remaining = 0;
  int64_t x = 0;
  int64_t slope = 0;
  float value[kValues] = {};
  float step[kValues] = {};
};

class Outline {
 public:
  Outline(const ProjectedPolygon& polygon, int corners) : polygon_(polygon), corners_(corners) {}

  const ProjectedVertex& at(int corner) const { return *polygon_.vertices[corner]; }

  // The next edge of the chain that covers a row, from `row` on; false when
  // the outline is finished (an edge turns upward or every corner was passed).
  // kValuesUsed has bit k for each value the start chain carries (the
  // filler's attributes and w); the others are left as they are.
  template <bool kStart, unsigned kValuesUsed = 0b11111>
  bool nextEdge(Chain& chain, int64_t row) const {
    for (int walked = 0; walked < corners_; ++walked) {
      int next = chain.corner + chain.direction;
      if (next >= corners_) next -= corners_;
      if (next < 0) next += corners_;
      const ProjectedVertex& p = at(chain.corner);
      const ProjectedVertex& q = at(next);
      const int64_t rows = static_cast<int64_t>(q.firstRow) - row;
      if (rows < 0) return false;
      if (rows == 0) {
        chain.corner = next;
        continue;
      }
      const int64_t x0 = roundToInt64(p.sx * 65536.0f);
      if constexpr (kStart) {
        const float h = 1.0f / (q.sy - p.sy);
        chain.slope = roundToInt64((q.sx - p.sx) * h * 65536.0f);
        const float t = p.sy - static_cast<float>(p.firstRow);
        #pragma GCC unroll 5
        for (int k = 0; k < kValues; ++k) {
          if (!(kValuesUsed & (1u << k))) continue;
          chain.step[k] = (valueOf(q, k) - valueOf(p, k)) * h;
          chain.value[k] = valueOf(p, k) - chain.step[k] * t;
        }
        chain.x = roundToInt64(static_cast<float>(x0) - static_cast<float>(chain.slope) * t);
      } else {
        chain.slope = roundToInt64((q.sx - p.sx) * (65536.0f / (q.sy - p.sy)));
        chain.x = roundToInt64(static_cast<float>(x0) +
                               static_cast<float>(chain.slope) * (static_cast<float>(p.firstRow) - p.sy));
      }
      chain.remaining = rows;
      chain.corner = next;
      return true;
    }
    return false;
  }

 private:
  const ProjectedPolygon& polygon_;
  int corners_;
};

// Both chains down by `rows` rows (above the window).
template <unsigned kValuesUsed>
void skipRows(Chain& start, Chain& end, int64_t rows) {
  start.x = addSaturated(start.x, mulSaturated(start.slope, rows));
  end.x = addSaturated(end.x, mulSaturated(end.slope, rows));
  #pragma GCC unroll 5
  for (int k = 0; k < kValues; ++k)
    if (kValuesUsed & (1u << k)) start.value[k] += start.step[k] * static_cast<float>(rows);
}

// A span record that holds nothing until it is made at a polygon's first
// span, from a blank copied in (a few vector moves, where value-initialising
// it in place takes a string store).
union LateSpan {
  LateSpan() {}
  SpanRecord record;
};
constexpr SpanRecord kBlankSpan{};

int64_t columnOf(int64_t x) { return addSaturated(x, 0x7FFF) >> 16; }

// Whether both chains' positions over the n rows from here stay within
// 2^52: with |x| < 2^51, |slope| < 2^39 and n < 2^12 no add saturates and
// every position and column difference is exact in a double. (Offset by the
// bound, each value lies inside it when no bit at or above twice it is set.)
bool plainRun(int64_t xStart, int64_t xEnd, int64_t slopeStart, int64_t slopeEnd, int64_t n) {
  constexpr uint64_t kX = uint64_t{1} << 51, kSlope = uint64_t{1} << 39;
  const uint64_t xs = (static_cast<uint64_t>(xStart) + kX) | (static_cast<uint64_t>(xEnd) + kX);
  const uint64_t slopes = (static_cast<uint64_t>(slopeStart) + kSlope) | (static_cast<uint64_t>(slopeEnd) + kSlope);
  return ((xs >> 52) | (slopes >> 40) | (static_cast<uint64_t>(n) >> 12)) == 0;
}

template <class Filler>
__attribute__((always_inline)) inline void handOn(SpanRecord& span, const DrawSettings& settings, SpanFill fill) {
  switch (settings.depthMode) {
    case DepthMode::None: fill(span, settings); break;
    case DepthMode::TestAndWrite: fillDepthTested<Filler, true>(span, settings, fill); break;
    case DepthMode::TestOnly: fillDepthTested<Filler, false>(span, settings, fill); break;
  }
}

// One polygon's outline walked and its spans handed on.
template <class Filler>
void drawOutline(const ProjectedPolygon& polygon, const DrawStyle& style, const DrawSettings& settings) {
  // The values the spans read: the filler's attributes and w. No filler
  // reads the others, so the start chain neither sets nor steps them.
  constexpr unsigned kUsed = Filler::kAttributes | (1u << 4);
  const int corners = std::min(polygon.count, kMaxPolygonCorners);
  const PixelRect& clip = settings.clip;
  if (corners < 2 || clip.empty()) return;
  for (int i = 0; i < corners; ++i)
    if (!polygon.vertices[i]) return;

  int top = 0;
  bool oneRow = true;
  for (int i = 1; i < corners; ++i) {
    const int32_t row = polygon.vertices[i]->firstRow;
    if (row != polygon.vertices[0]->firstRow) oneRow = false;
    if (row < polygon.vertices[top]->firstRow) top = i;
  }
  if (oneRow) return;

  const Outline outline(polygon, corners);
  Chain start, end;
  start.corner = end.corner = top;
  start.direction = 1;
  end.direction = -1;
  int64_t row = polygon.vertices[top]->firstRow;

  // The gradients, the span record and the filler's choices wait for the
  // first span: most small polygons cover no pixel centre, and one that has
  // no plane draws nothing whenever that is found out.
  LateSpan late;
  SpanRecord& span = late.record;
  SpanFill fill = nullptr;
  const uint8_t* patternBase = nullptr;
  auto prepare = [&]() {
    PlaneGradients gradients;
    if (!planeGradients(polygon, gradients, kUsed)) return false;
    new (&span) SpanRecord(kBlankSpan);
    span.style = &style;
    span.colour = polygon.color;
    for (int k = 0; k < 4; ++k) span.g[k] = gradients.g[k];
    span.gw = gradients.gw;
    if (style.style == MaterialStyle::flatPattern32bpp) patternBase = reinterpret_cast<const uint8_t*>(style.map32);
    if (style.style == MaterialStyle::flatPattern8bpp) patternBase = style.back8;
    fill = Filler::prepare(span, settings);
    return true;
  };

  for (;;) {
    if (end.remaining == 0 && !outline.template nextEdge<false, kUsed>(end, row)) return;
    if (start.remaining == 0 && !outline.template nextEdge<true, kUsed>(start, row)) return;
    const int64_t rows = std::min(start.remaining, end.remaining);
    start.remaining -= rows;
    end.remaining -= rows;
    int64_t r = row;
    const int64_t stop = row + rows;
    row = stop;
    if (r < clip.top) {
      const int64_t skipped = std::min<int64_t>(stop, clip.top) - r;
      skipRows<kUsed>(start, end, skipped);
      r += skipped;
    }
    // The chains' positions and values live in locals over the rows.
    int64_t xStart = start.x, xEnd = end.x;
    const int64_t slopeStart = start.slope, slopeEnd = end.slope;
    float value[kValues];
    #pragma GCC unroll 5
    for (int k = 0; k < kValues; ++k) value[k] = start.value[k];
    // One span from c0 to c1 on row onRow, frac being (c0 << 16) - x_start in
    // pixels; false when the polygon has no plane.
    auto spanAt = [&](int64_t onRow, int64_t c0, int64_t c1, float frac) __attribute__((always_inline)) {
      if (!fill && !prepare()) return false;
      #pragma GCC unroll 5
      for (int k = 0; k < 4; ++k)
        if (kUsed & (1u << k)) span.a[k] = value[k] + span.g[k] * frac;
      span.w = value[4] + span.gw * frac;
      const ptrdiff_t index = static_cast<ptrdiff_t>(onRow) * settings.pitch + static_cast<ptrdiff_t>(c0);
      span.count = static_cast<int>(c1 - c0);
      span.destination = settings.destination + index * Filler::kPixelBytes;
      span.depth = settings.depthBuffer ? settings.depthBuffer + index : nullptr;
      span.pattern = patternBase ? patternBase + index * Filler::kPixelBytes : nullptr;
      handOn<Filler>(span, settings, fill);
      return true;
    };
    auto stepValues = [&]() __attribute__((always_inline)) {
      #pragma GCC unroll 5
      for (int k = 0; k < kValues; ++k)
        if (kUsed & (1u << k)) value[k] += start.step[k];
    };
    const int64_t last = std::min<int64_t>(stop, clip.bottom);
    if (plainRun(xStart, xEnd, slopeStart, slopeEnd, stop - r)) {
      // No position of the run comes near the 64-bit range: plain adds, and
      // (c0 << 16) - x_start is an exact integer, rounded once to float (the
      // scaling by 2^-16 is exact).
      const int64_t left = clip.left, right = clip.right;
      for (; r < last; ++r) {
        const int64_t c0 = std::max<int64_t>((xStart + 0x7FFF) >> 16, left);
        const int64_t c1 = std::min<int64_t>((xEnd + 0x7FFF) >> 16, right);
        if (c1 > c0 && !spanAt(r, c0, c1, static_cast<float>((c0 << 16) - xStart) * (1.0f / 65536.0f))) return;
        xStart += slopeStart;
        xEnd += slopeEnd;
        stepValues();
      }
    } else {
      for (; r < last; ++r) {
        const int64_t c0 = std::max<int64_t>(columnOf(xStart), clip.left);
        const int64_t c1 = std::min<int64_t>(columnOf(xEnd), clip.right);
        // (c0 << 16) - x_start in 16.16, exact in double for every x a
        // window holds, then one rounding to float.
        if (c1 > c0 && !spanAt(r, c0, c1,
                               static_cast<float>((static_cast<double>(c0) * 65536.0 - static_cast<double>(xStart)) *
                                                  (1.0 / 65536.0))))
          return;
        xStart = addSaturated(xStart, slopeStart);
        xEnd = addSaturated(xEnd, slopeEnd);
        stepValues();
      }
    }
    if (r < stop) return;  // the next row is below the window
    start.x = xStart;
    end.x = xEnd;
    #pragma GCC unroll 5
    for (int k = 0; k < kValues; ++k) start.value[k] = value[k];
  }
}

}  // namespace

bool planeGradients(const ProjectedPolygon& polygon, PlaneGradients& out, unsigned used) {
  int corner[3];
  if (!planeCorners(polygon, corner)) return false;
  gradientsOver(*polygon.vertices[corner[0]], *polygon.vertices[corner[1]], *polygon.vertices[corner[2]], out);
  return allFinite(out, used);
}

bool shadesFitPlane(const ProjectedPolygon& polygon, unsigned shaded) {
  const int n = std::min(polygon.count, kMaxPolygonCorners);
  if (n < 4 || shaded == 0) return true;
  for (int i = 0; i < n; ++i)
    if (!polygon.vertices[i]) return true;  // draws nothing either way
  int corner[3];
  if (!planeCorners(polygon, corner)) return true;  // no plane: draws nothing either way
  const ProjectedVertex& p0 = *polygon.vertices[corner[0]];
  const ProjectedVertex& p1 = *polygon.vertices[corner[1]];
  const ProjectedVertex& p2 = *polygon.vertices[corner[2]];
  // In double, from the corners' own floats, so that only the corners'
  // rounding is left to allow for.
  const double x2 = p2.sx, y2 = p2.sy;
  const double dx02 = p0.sx - x2, dy02 = p0.sy - y2, dx12 = p1.sx - x2, dy12 = p1.sy - y2;
  const double perArea = 1.0 / (dx02 * dy12 - dx12 * dy02);
  // What rounding allows, worked out only for a corner that the tolerance
  // alone does not take: the change per pixel across and down of 1/z and of
  // each shade over the three corners, and a few units in the last place of
  // the screen positions, which are rounded to float.
  struct Slope {
    double x, y;
  };
  auto slopeOf = [&](double f0, double f1, double f2) {
    return Slope{(dy12 * (f0 - f2) - dy02 * (f1 - f2)) * perArea, (dx02 * (f1 - f2) - dx12 * (f0 - f2)) * perArea};
  };
  constexpr double kFewUlps = 1.0 / (1 << 21);
  bool sloped = false;
  Slope slopeW{}, slope[4] = {};
  double positionError = 0.0;
  auto slopes = [&]() {
    slopeW = slopeOf(p0.w, p1.w, p2.w);
    for (int k = 0; k < 4; ++k)
      if (shaded >> k & 1u) slope[k] = slopeOf(p0.a[k], p1.a[k], p2.a[k]);
    double reach = 1.0;
    for (int i = 0; i < n; ++i)
      reach = std::max({reach, std::fabs(static_cast<double>(polygon.vertices[i]->sx)),
                        std::fabs(static_cast<double>(polygon.vertices[i]->sy))});
    positionError = reach * kFewUlps;
    sloped = true;
  };
  for (int m = 0; m < n; ++m) {
    if (m == corner[0] || m == corner[1] || m == corner[2]) continue;
    const ProjectedVertex& q = *polygon.vertices[m];
    // q's barycentric weights over the three corners.
    const double dxm = q.sx - x2, dym = q.sy - y2;
    const double l0 = (dxm * dy12 - dx12 * dym) * perArea;
    const double l1 = (dx02 * dym - dxm * dy02) * perArea;
    const double l2 = 1.0 - l0 - l1;
    // The plane's 1/z and shades at q, divided by its 1/z as the spans do,
    // against q's own: |A / W - a / w| within the tolerance (or what rounding
    // allows beside it), with W and w above 0.
    const double w = q.w;
    const double plane = l0 * p0.w + l1 * p1.w + l2 * p2.w;
    if (!(plane > 0.0) || !(w > 0.0)) return false;
    for (int k = 0; k < 4; ++k) {
      if (!(shaded >> k & 1u)) continue;
      const double value = l0 * p0.a[k] + l1 * p1.a[k] + l2 * p2.a[k];
      const double apart = std::fabs(value * w - static_cast<double>(q.a[k]) * plane);
      if (apart <= kShadeTolerance * plane * w) continue;
      if (!sloped) slopes();
      // How far the corners' rounding can carry the plane's shade at q: the
      // shade's change per pixel there, (grad A - shade grad W) / W, times
      // the position error of each corner weighted by its weight, and q's
      // own; and the values' own rounding likewise.
      const double shade = value / plane;
      const double perPixel =
          (std::fabs(slope[k].x - shade * slopeW.x) + std::fabs(slope[k].y - shade * slopeW.y)) / plane;
      const double spread = 1.0 + std::fabs(l0) + std::fabs(l1) + std::fabs(l2);
      const double allowed = kShadeTolerance + spread * (perPixel * positionError + std::fabs(shade) * kFewUlps);
      if (!(apart <= allowed * plane * w)) return false;
    }
  }
  return true;
}

template <class Filler>
void StyleRasterizer<Filler>::drawPolygon(const ProjectedPolygon& polygon, const DrawStyle& style,
                                          const DrawSettings& settings) {
  if constexpr (Filler::kShaded != kAttrNone) {
    if (polygon.count > 3 && !shadesFitPlane(polygon, Filler::kShaded)) {
      // The fan from the first corner, each triangle drawn as a polygon of
      // its own: the pixels of the same mesh cut into those triangles.
      ProjectedPolygon triangle;
      triangle.material = polygon.material;
      triangle.color = polygon.color;
      triangle.count = 3;
      triangle.vertices[0] = polygon.vertices[0];
      const int corners = std::min(polygon.count, kMaxPolygonCorners);
      for (int k = 1; k + 1 < corners; ++k) {
        triangle.vertices[1] = polygon.vertices[k];
        triangle.vertices[2] = polygon.vertices[k + 1];
        drawOutline<Filler>(triangle, style, settings);
      }
      return;
    }
  }
  drawOutline<Filler>(polygon, style, settings);
}

template struct StyleRasterizer<TextureSpanFiller>;
template struct StyleRasterizer<Texture8SpanFiller>;
template struct StyleRasterizer<TextureBlendSpanFiller>;
template struct StyleRasterizer<TextureAnysizeSpanFiller>;
template struct StyleRasterizer<DualTextureSpanFiller>;
template struct StyleRasterizer<TextureGouraudSpanFiller>;
template struct StyleRasterizer<GouraudSpanFiller>;
template struct StyleRasterizer<Gouraud8SpanFiller>;
template struct StyleRasterizer<FlatSpanFiller>;
template struct StyleRasterizer<Flat8SpanFiller>;
