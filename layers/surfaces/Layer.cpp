/*
 * Holds the geometry that pixel surfaces share. The constructor derives the half sizes and their
 * inverses once, and the coordinate conversions rely on them, so they must stay in step with width
 * and height. The clamp and clip helpers limit counts and blocks to the layer.
 */
#include "layers/surfaces/Layer.h"

#include <algorithm>
#include <string>

#include "core/Error.h"
#include "core/FloatConversion.h"

Layer::Layer(int w, int h, bool owns)
    : width(w),
      height(h),
      halfWidth(w >> 1),
      halfHeight(h >> 1),
      invHalfWidth(static_cast<float>(2.0 / w)),
      invHalfHeight(static_cast<float>(2.0 / h)),
      ownsPixels(owns) {}

size_t Layer::bufferBytes(int w, int h, int elementBytes, const char* who) {
  int64_t bytes = static_cast<int64_t>(w) * h * elementBytes;
  if (w < 0 || h < 0 || bytes > kMaxLayerBytes)
    throw error(std::string(who) + " : wrong layer size : " + std::to_string(w) + " * " + std::to_string(h));
  return static_cast<size_t>(bytes);
}

// For width 640, x = -1 gives 0, 0 gives 320 and 1 gives 640, one past the last column.
int Layer::toPixelX(float x) const { return truncToInt((static_cast<double>(x) + 1.0) * halfWidth); }
int Layer::toPixelY(float y) const { return truncToInt((static_cast<double>(y) + 1.0) * halfHeight); }

float Layer::toNormalizedX(int px) const {
  return static_cast<float>(static_cast<int64_t>(px) - halfWidth) * invHalfWidth;
}

float Layer::toNormalizedY(int py) const {
  return static_cast<float>(static_cast<int64_t>(py) - halfHeight) * invHalfHeight;
}

int Layer::clampCount(int count) const {
  return static_cast<int>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(elementCount())));
}

bool Layer::clipAtCursor(int& w, int& h) const {
  if (cursorX < 0 || cursorX >= width || cursorY < 0 || cursorY >= height) return false;
  // The cursor test above leaves at least one column and row here: width 100 with cursorX 90 cuts
  // w = 20 to 10.
  w = std::min(w, width - cursorX);
  h = std::min(h, height - cursorY);
  return w >= 1 && h >= 1;
}
