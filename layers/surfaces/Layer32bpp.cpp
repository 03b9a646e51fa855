#include "layers/surfaces/Layer32bpp.h"

#include <cstdint>
#include <limits>

#include "core/LayerManager.h"
#include "layers/pixels/Blits.h"
#include "layers/pixels/BulkOps.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/RenderOps.h"
#include "layers/pixels/RenderSpans.h"

Layer32bpp::Layer32bpp(int w, int h)
    : Layer(w, h, true), pixels(static_cast<uint32_t*>(allocLayerBuffer(bufferBytes(w, h, 4, "Layer32bpp")))) {}

Layer32bpp::Layer32bpp(uint32_t* buffer, int w, int h) : Layer(w, h, false), pixels(buffer) {
  bufferBytes(w, h, 4, "Layer32bpp");
}

Layer32bpp::~Layer32bpp() {
  if (ownsPixels) freeLayerBuffer(pixels);
}

namespace {
// One row of blitRect and blit for render 0..35: 32 copies, 33 and 35 add and
// 34 subtracts with per-byte saturation, the others go through opSpan.
void blendRow(uint32_t* dst, const uint32_t* src, int count, int render) {
  if (count <= 0) return;
  const size_t bytes = static_cast<size_t>(count) * 4;
  switch (render) {
    case kRenderCopy: copyBytes(dst, src, bytes); break;
    case 33:
    case 35: addBytesSaturated(dst, src, bytes); break;
    case 34: subtractBytesSaturated(dst, src, bytes); break;
    default: opSpan(dst, src, count, render); break;
  }
}
}  // namespace

// rowFn(destination row, clipped width, row index) for each row of the block
// at the cursor, after the clip.
template <class RowFn>
void Layer32bpp::eachClippedRow(int w, int h, RowFn rowFn) {
  if (!clipAtCursor(w, h)) return;
  uint32_t* row = atCursor();
  for (int i = 0; i < h; ++i, row += width) rowFn(row, w, static_cast<ptrdiff_t>(i));
}

void Layer32bpp::blitRect(const uint32_t* src, int w, int h, int srcPitch, int render) {
  if (isKeyedRenderOp(render)) {
    if (clipAtCursor(w, h)) blitKeyOp(atCursor(), src, w, h, srcPitch, width, render & 0xFF);
    return;
  }
  if (!isRenderOp(render)) return;
  eachClippedRow(w, h, [&](uint32_t* row, int n, ptrdiff_t i) { blendRow(row, src + i * srcPitch, n, render); });
}

void Layer32bpp::blitRectLut(const uint32_t* src, int w, int h, int srcPitch, const uint8_t* table, int render) {
  if (!isRenderOp(render)) return;
  eachClippedRow(w, h, [&](uint32_t* row, int n, ptrdiff_t i) {
    lutOpSpan(row, src + i * srcPitch, table, n, render);
  });
}

void Layer32bpp::fillRect(int w, int h, uint32_t color, int render) {
  render &= 0xFF;
  if (!isRenderOp(render)) return;
  auto fillRun = [&](uint32_t* row, int n, ptrdiff_t) {
    if (render == kRenderCopy) fillSpan(row, color, n);
    else opColorSpan(row, color, n, render);
  };
  // Whole rows lie end to end: one run for the block instead of one per row
  // (every pixel is combined on its own, so the order changes nothing).
  int clippedW = w, clippedH = h;
  if (!referencePixelPath() && clipAtCursor(clippedW, clippedH) && clippedW == width &&
      static_cast<int64_t>(clippedW) * clippedH <= std::numeric_limits<int>::max()) {
    fillRun(atCursor(), clippedW * clippedH, 0);
    return;
  }
  eachClippedRow(w, h, fillRun);
}

void Layer32bpp::blitRect8(const uint8_t* src, const Color32* palette, int w, int h, int srcPitch, int render) {
  if (!isRenderOp(render)) return;
  eachClippedRow(w, h, [&](uint32_t* row, int n, ptrdiff_t i) {
    opPaletteSpan(row, src + i * srcPitch, palette, n, render);
  });
}

void Layer32bpp::blitRectAlphamap(const uint32_t* src, int w, int h, int srcPitch, const uint8_t* map) {
  eachClippedRow(w, h, [&](uint32_t* row, int n, ptrdiff_t i) {
    alphamapSpan(row, src + i * srcPitch, n, map + i * srcPitch);
  });
}

void Layer32bpp::blitRectAlpha(const uint32_t* src, int w, int h, int srcPitch) {
  eachClippedRow(w, h, [&](uint32_t* row, int n, ptrdiff_t i) { alphaSpan(row, src + i * srcPitch, n); });
}

void Layer32bpp::fill(uint32_t color, int count, int render) {
  render &= 0xFF;
  count = clampCount(count);
  if (render == kRenderCopy) fillSpan(pixels, color, count);
  else opColorSpan(pixels, color, count, render);
}

void Layer32bpp::blit(const uint32_t* src, int count, int render) {
  count = clampCount(count);
  if (isKeyedRenderOp(render)) {
    // Rows of the layer's width with pitch width on both sides are one flat
    // run; it is bounded by count like every other value, so a source of
    // count pixels is never read past its end.
    blitKeyOp(pixels, src, count, 1, count, count, render & 0xFF);
    return;
  }
  if (!isRenderOp(render)) return;
  blendRow(pixels, src, count, render);
}

void Layer32bpp::blit8(const uint8_t* src, const Color32* palette, int count, int render) {
  opPaletteSpan(pixels, src, palette, clampCount(count), render);
}

void Layer32bpp::blendColorAlphamap(uint32_t color, int count, const uint8_t* map) {
  colorAlphamapSpan(pixels, color, clampCount(count), map);
}

void Layer32bpp::blendAlphamap(const uint32_t* src, int count, const uint8_t* map) {
  alphamapSpan(pixels, src, clampCount(count), map);
}

void Layer32bpp::blendAlpha(const uint32_t* src, int count) { alphaSpan(pixels, src, clampCount(count)); }
