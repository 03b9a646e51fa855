/*
 * Clips or clamps each request to the surface before touching bytes; both copying operations share
 * one row routine, which copies plainly or skips zero bytes.
 */
#include "layers/surfaces/Layer8bpp.h"

#include <cstring>

#include "core/LayerManager.h"
#include "layers/pixels/BulkOps.h"

Layer8bpp::Layer8bpp(int w, int h)
    : Layer(w, h, true), pixels(static_cast<uint8_t*>(allocLayerBuffer(bufferBytes(w, h, 1, "Layer8bpp")))) {}

Layer8bpp::Layer8bpp(uint8_t* buffer, int w, int h) : Layer(w, h, false), pixels(buffer) {
  // Called for its size check alone, which throws on a bad size; the returned byte count is not
  // needed because the buffer already exists.
  bufferBytes(w, h, 1, "Layer8bpp");
}

Layer8bpp::~Layer8bpp() {
  if (ownsPixels) freeLayerBuffer(pixels);
}

namespace {
void copyRow(uint8_t* dst, const uint8_t* src, int count, bool key) {
  if (!key) {
    copyBytes(dst, src, static_cast<size_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i)
    if (src[i] != 0) dst[i] = src[i];
}
}  // namespace

void Layer8bpp::blitRect(const uint8_t* src, int w, int h, int srcPitch, bool key) {
  if (!clipAtCursor(w, h)) return;
  uint8_t* row = pixels + cursorOffset();
  // The row offset is multiplied as ptrdiff_t, so with 64-bit pointers a tall block with a wide
  // pitch does not overflow int.
  for (int i = 0; i < h; ++i, row += width) copyRow(row, src + static_cast<ptrdiff_t>(i) * srcPitch, w, key);
}

void Layer8bpp::fill(uint8_t value, int count) { std::memset(pixels, value, static_cast<size_t>(clampCount(count))); }

void Layer8bpp::copy(const uint8_t* src, int count, bool key) { copyRow(pixels, src, clampCount(count), key); }
