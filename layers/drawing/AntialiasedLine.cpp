#include "layers/drawing/AntialiasedLine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/FloatConversion.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/pixels/RenderSpans.h"
#include "layers/surfaces/Window.h"

namespace {
constexpr int kMaxSteps = AntialiasedLine::kMaxSteps;
constexpr int kRowTableRows = AntialiasedLine::kRowTableRows;
constexpr int kNoWidth = -1;

PlotPair gPairs[2 * kMaxSteps];
// gRowOffsets[j] is the element offset of row gRowBase + j of a target gRowWidth wide.
ptrdiff_t gRowOffsets[kRowTableRows];
int gRowWidth = kNoWidth;
int64_t gRowBase = 0;

void useRowTable(int width, int64_t base) {
  if (width == gRowWidth && base == gRowBase) return;
  for (int j = 0; j < kRowTableRows; ++j) gRowOffsets[j] = static_cast<ptrdiff_t>((base + j) * width);
  gRowWidth = width;
  gRowBase = base;
}

int ceilToInt(float v) { return truncToInt(std::ceil(v)); }

// The distance b - a as a float; formed in 64 bits so no int difference wraps.
float gap(int64_t a, int64_t b) { return static_cast<float>(b - a); }

bool inside(int64_t v, int size) { return v >= 0 && v < size; }

// The walk along the major axis: steps at major coordinates first, first + 1,
// ..., first + steps - 1, the minor position (16.16) starting at `position`
// and growing by `slope` per step.
struct MajorWalk {
  int64_t first;
  int64_t steps;
  int64_t position;
  int64_t slope;
};

// Traces and plots the walk in batches; returns the words put into the pair
// list. Steps whose major coordinate lies outside the target have no pixel in
// it and are skipped; each minor coordinate is checked before its pixel is
// addressed. A batch holds at most kMaxSteps steps and, on targets taller
// than the row table, only rows that the table holds from its base: a
// vertical batch covers n rows; a horizontal batch of n steps covers at most
// n + 1 rows, since |slope| <= 65536 moves the row by at most one per step.
template <bool kVertical>
int traceAndPlot(Layer32bpp& target, const Color32* shades, int render, MajorWalk walk) {
  const int width = target.width;
  const int height = target.height;
  const int64_t majorSize = kVertical ? height : width;
  const int64_t from = std::max<int64_t>(0, -walk.first);
  const int64_t to = std::min<int64_t>(walk.steps, majorSize - walk.first);
  const bool tall = height > kRowTableRows;
  const int64_t batchSteps = !tall ? kMaxSteps : kVertical ? kRowTableRows : kRowTableRows - 2;
  int64_t position = walk.position + from * walk.slope;
  int words = 0;
  for (int64_t i = from; i < to;) {
    const int n = static_cast<int>(std::min(batchSteps, to - i));
    int64_t base = 0;
    if (tall) {
      base = kVertical ? walk.first + i
                       : std::min(position >> 16, (position + (n - 1) * walk.slope) >> 16);
    }
    useRowTable(width, base);
    int pairs = 0;
    for (int s = 0; s < n; ++s, position += walk.slope) {
      const int64_t major = walk.first + i + s;
      const int64_t minor = position >> 16;
      const int k = static_cast<int>((position >> 11) & 31);
      const uint32_t near = shades[k].packed();
      const uint32_t at = shades[31 - k].packed();
      if constexpr (kVertical) {
        uint32_t* row = target.pixels + gRowOffsets[major - base];
        if (inside(minor + 1, width)) gPairs[pairs++] = {row + minor + 1, near};
        if (inside(minor, width)) gPairs[pairs++] = {row + minor, at};
      } else {
        if (inside(minor + 1, height)) gPairs[pairs++] = {target.pixels + gRowOffsets[minor + 1 - base] + major, near};
        if (inside(minor, height)) gPairs[pairs++] = {target.pixels + gRowOffsets[minor - base] + major, at};
      }
    }
    plotListOp(gPairs, pairs, render);
    words += 2 * pairs;
    i += n;
  }
  return words;
}

// The walk from the start (sMajor, sMinor) to the end (eMajor, eMinor).
MajorWalk walkBetween(float sMajor, float sMinor, float eMajor, float eMinor) {
  MajorWalk walk{};
  walk.first = ceilToInt(sMajor);
  walk.steps = static_cast<int64_t>(ceilToInt(eMajor)) - walk.first;
  if (walk.steps <= 0) return walk;
  // |minor change| <= |major change| on the major axis, so the slope is at
  // most one pixel per step; the clamp only keeps an overflowing quotient there.
  walk.slope = std::clamp(truncToInt((eMinor - sMinor) * 65536.0f / (eMajor - sMajor)), -65536, 65536);
  walk.position = truncToInt((std::ceil(sMajor) - sMajor) * static_cast<float>(walk.slope) + sMinor * 65536.0f);
  return walk;
}

// One end point's corrections by its outcode, each test once: first the
// column (onto left, or onto right - 1), then the row (onto top, or onto
// bottom - 1). Each is measured from the ceilings (cx, cy) taken before any
// correction; the end point's right-edge correction (rightFromPoint) is
// measured from x itself instead. a = dy / dx, b = dx / dy.
void correctEnd(float& x, float& y, int cx, int cy, int code, float a, float b, const Window& window,
                bool rightFromPoint) {
  const int64_t lastColumn = static_cast<int64_t>(window.right) - 1;
  const int64_t lastRow = static_cast<int64_t>(window.bottom) - 1;
  if (code & 8) {
    y += a * gap(cx, window.left);
    x = static_cast<float>(window.left);
  } else if (code & 4) {
    y += a * (rightFromPoint ? static_cast<float>(lastColumn) - x : gap(cx, lastColumn));
    x = static_cast<float>(lastColumn);
  }
  if (code & 2) {
    x += b * gap(cy, window.top);
    y = static_cast<float>(window.top);
  } else if (code & 1) {
    x += b * gap(cy, lastRow);
    y = static_cast<float>(lastRow);
  }
}
}  // namespace

bool AntialiasedLine::clip(const Window& window) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float a = dy / dx;
  const float b = dx / dy;
  const int cx0 = ceilToInt(x0);
  const int cy0 = ceilToInt(y0);
  const int cx1 = ceilToInt(x1);
  const int cy1 = ceilToInt(y1);
  const int code0 = window.outcode(cx0, cy0);
  const int code1 = window.outcode(cx1, cy1);
  if (code0 & code1) return true;
  correctEnd(x0, y0, cx0, cy0, code0, a, b, window, false);
  correctEnd(x1, y1, cx1, cy1, code1, a, b, window, true);
  return window.outcode(ceilToInt(x0), ceilToInt(y0)) != 0 || window.outcode(ceilToInt(x1), ceilToInt(y1)) != 0;
}

void AntialiasedLine::draw(Layer32bpp& target) {
  count = 0;
  if (!shades || !isRenderOp(render) || target.width < 1 || target.height < 1) return;
  if (std::fabs(y1 - y0) >= std::fabs(x1 - x0)) {
    const bool fromEnd = y1 < y0;
    MajorWalk walk = fromEnd ? walkBetween(y1, x1, y0, x0) : walkBetween(y0, x0, y1, x1);
    if (walk.steps > 0) count = traceAndPlot<true>(target, shades, render, walk);
  } else {
    const bool fromEnd = x1 < x0;
    MajorWalk walk = fromEnd ? walkBetween(x1, y1, x0, y0) : walkBetween(x0, y0, x1, y1);
    if (walk.steps > 0) count = traceAndPlot<false>(target, shades, render, walk);
  }
}

void AntialiasedLine::drawClipped(Layer32bpp& target, const Window& window) {
  count = 0;
  const PixelRect visible = window.clipTo(target);
  if (visible.empty()) return;
  if (!clip(Window(visible.top, visible.bottom, visible.left, visible.right))) draw(target);
}

void AntialiasedLine::resetRowTable() { gRowWidth = kNoWidth; }
