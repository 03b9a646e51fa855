#include "effects2d/DiscBrush.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/FloatConversion.h"
#include "layers/surfaces/Layer32bpp.h"

namespace {
constexpr int kEntries = DiscTables::kEntries;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// The quicksort that orders the table: its handling of equal distances
// decides which pixels a disc's edge includes, so it is kept as it is
// (middle pivot, both scans, recursion on the left part, loop on the right).
void sortByDistance(DiscTables& t, int lo, int hi) {
  for (;;) {
    const int32_t pivot = t.distance[(lo + hi) >> 1];
    int i = lo;
    int j = hi;
    for (;;) {
      while (t.distance[i] < pivot) ++i;
      while (t.distance[j] > pivot) --j;
      if (i > j) break;
      std::swap(t.distance[i], t.distance[j]);
      std::swap(t.offsets[i], t.offsets[j]);
      ++i;
      --j;
      if (i > j) break;
    }
    if (lo < j) sortByDistance(t, lo, j);
    if (i >= hi) return;
    lo = i;
  }
}

// trunc(2 pi r^2), in double, as a table count: 0 .. 65,536.
double discArea(double r) { return r * r * kTwoPi; }
int entryCount(double entries) {
  if (!(entries > 0.0)) return 0;
  return entries >= kEntries ? kEntries : static_cast<int>(entries);
}

// Weights from `start` by `step` per entry, in single precision.
void fillWeights(float* weights, int n, float start, float step) {
  float w = start;
  for (int i = 0; i < n; ++i) {
    weights[i] = w;
    w -= step;
  }
}

// The rim's count: trunc(outerArea - innerArea), at most kMaxRing and at most
// what is left of the table after `before` entries.
int rimCount(double outerArea, double innerArea, int room) {
  const double n = outerArea - innerArea;
  if (!(n > 0.0)) return 0;
  const int capped = n >= DiscBrush::kMaxRing ? DiscBrush::kMaxRing : static_cast<int>(n);
  return std::min(capped, room);
}

// trunc(pi m^2) for a distance m in pixels, saturated at the table's size.
int boundOf(int64_t m) {
  const double area = kPi * static_cast<double>(m) * static_cast<double>(m);
  return area >= kEntries ? kEntries : static_cast<int>(area);
}

// How far c lies outside 0 .. size - 1.
int64_t overflow(int64_t c, int size) { return c < 0 ? -c : c >= size ? c - size + 1 : 0; }
}  // namespace

void buildDiscTables(DiscTables& t) {
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) {
      const int k = r * 256 + c;
      const float dx = static_cast<float>(c - DiscTables::kHalfSide);
      const float dy = static_cast<float>(r - DiscTables::kHalfSide);
      const float squared = dx * dx + dy * dy;  // exact: integers below 2^24
      t.distance[k] = static_cast<int32_t>(std::sqrt(static_cast<double>(squared)) * 1048576.0);
      t.offsets[k] = {c - DiscTables::kHalfSide, r - DiscTables::kHalfSide};
    }
  sortByDistance(t, 0, kEntries - 1);
  // firstBeyond[m] = the first entry whose offset leaves the square of half side m.
  int m = 0;
  for (int k = 0; k < kEntries && m <= DiscTables::kHalfSide; ++k) {
    const int reach = std::max(std::abs(t.offsets[k].dx), std::abs(t.offsets[k].dy));
    while (m <= DiscTables::kHalfSide && reach > m) t.firstBeyond[m++] = k;
  }
  while (m <= DiscTables::kHalfSide) t.firstBeyond[m++] = kEntries;
}

const DiscTables& sharedDiscTables() {
  static const std::unique_ptr<DiscTables> tables = [] {
    auto built = std::make_unique<DiscTables>();
    buildDiscTables(*built);
    return built;
  }();
  return *tables;
}

DiscBrush::DiscBrush(int width, int height) : width(width), height(height), tables_(sharedDiscTables()) {}

void DiscBrush::setRadius(float r, float b) {
  radius = r;
  blur = b;
  const double area = discArea(r);
  count = entryCount(area);
  // r + b formed in double (the Part leaves that rounding open).
  ring = rimCount(discArea(static_cast<double>(r) + b), area, kEntries - count);
  if (ring > 0) fillWeights(ringWeights, ring, 1.0f, static_cast<float>(1.0 / ring));
}

void DiscBrush::setColor(uint32_t packed) {
  color = packed;
  red = static_cast<float>((packed >> 16) & 0xFF);
  green = static_cast<float>((packed >> 8) & 0xFF);
  blue = static_cast<float>(packed & 0xFF);
}

DiscBrush::Centre DiscBrush::clipBounds(int end) {
  // (x + 1) * f32(width >> 1), formed in double.
  const Centre c{truncToInt((static_cast<double>(x) + 1.0) * static_cast<float>(width >> 1)),
                 truncToInt((static_cast<double>(y) + 1.0) * static_cast<float>(height >> 1))};
  const int64_t d = overflow(c.x, width);
  const int64_t e = overflow(c.y, height);
  outsideBound = std::min(boundOf(std::min(d, e)), end);
  insideBound = 0;
  if (d == 0 && e == 0) {
    const int64_t o = c.x >= (width >> 1) ? width - c.x - 1 : c.x;
    const int64_t p = c.y >= (height >> 1) ? height - c.y - 1 : c.y;
    const int64_t m = std::min(o, p);
    // trunc(pi m^2), and never past the first entry that leaves the square
    // of half side m: every entry below it lands inside the layer.
    insideBound = std::min({boundOf(m), tables_.firstBeyond[std::min<int64_t>(m, DiscTables::kHalfSide)], end});
  }
  return c;
}

namespace {
// Calls plot(pixel index, k) for each entry k of [from, to) that lands in
// the layer; entries below `inside` without a test.
template <class Plot>
void forEachEntry(const DiscTables& t, int width, int height, int64_t cx, int64_t cy, int inside, int from, int to,
                  Plot plot) {
  const int unchecked = std::min(inside, to);
  const int64_t centre = cy * width + cx;
  for (int k = from; k < unchecked; ++k) plot(centre + int64_t{t.offsets[k].dy} * width + t.offsets[k].dx, k);
  for (int k = std::max(from, unchecked); k < to; ++k) {
    const int64_t px = cx + t.offsets[k].dx;
    const int64_t py = cy + t.offsets[k].dy;
    if (px >= 0 && px < width && py >= 0 && py < height) plot(py * width + px, k);
  }
}

// trunc(w * colour + f32(1 - w) * pixel) for one channel, formed in double.
inline uint32_t blendChannel(float w, float oneMinusW, float colour, uint32_t pixel) {
  return static_cast<uint32_t>(truncToInt(static_cast<double>(w) * colour + static_cast<double>(oneMinusW) * pixel));
}
}  // namespace

void DiscBrush::fillEntries(uint32_t* pixels, Centre c, int from, int to) const {
  const uint32_t word = color;
  forEachEntry(tables_, width, height, c.x, c.y, insideBound, std::max(from, outsideBound), to,
               [&](int64_t index, int) { pixels[index] = word; });
}

void DiscBrush::blendEntries(uint32_t* pixels, Centre c, int first, int n, const float* weights) const {
  forEachEntry(tables_, width, height, c.x, c.y, insideBound, std::max(first, outsideBound), first + n,
               [&](int64_t index, int k) {
                 const float w = weights[k - first];
                 const float v = 1.0f - w;
                 const uint32_t p = pixels[index];
                 pixels[index] = blendChannel(w, v, red, (p >> 16) & 0xFF) << 16 |
                                 blendChannel(w, v, green, (p >> 8) & 0xFF) << 8 | blendChannel(w, v, blue, p & 0xFF);
               });
}

void DiscBrush::draw(Layer32bpp& target) {
  if (target.width != width || target.height != height) return;
  const Centre c = clipBounds(count + ring);
  fillEntries(target.pixels, c, 0, count);
  blendEntries(target.pixels, c, count, ring, ringWeights);
}

void RingBrush::setRadii(float a, float b, float ib, float ob) {
  radius = b;
  blur = ob;
  innerRadius = a;
  innerBlur = ib;
  const double outerArea = discArea(b);
  const double innerArea = discArea(a);
  count = entryCount(outerArea);
  innerCount = entryCount(innerArea);
  // b + ob and a - ib formed in double (the Part leaves that rounding open).
  ring = rimCount(discArea(static_cast<double>(b) + ob), outerArea, kEntries - count);
  innerRing = std::min(rimCount(innerArea, discArea(static_cast<double>(a) - ib), kMaxRing), innerCount);
  if (ring > 0) fillWeights(ringWeights, ring, 1.0f, static_cast<float>(1.0 / ring));
  if (innerRing > 0) fillWeights(innerWeights, innerRing, 0.0f, -static_cast<float>(1.0 / innerRing));
}

void RingBrush::draw(Layer32bpp& target) {
  if (target.width != width || target.height != height) return;
  const Centre c = clipBounds(std::max(count + ring, innerCount));
  blendEntries(target.pixels, c, innerCount - innerRing, innerRing, innerWeights);
  fillEntries(target.pixels, c, innerCount, count);
  blendEntries(target.pixels, c, count, ring, ringWeights);
}
