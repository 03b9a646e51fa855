/*
 * Chooses a style's vertex attributes, maps a window to centre and scales, and finds scan rows too
 * large for the inline firstScanRow, which calls firstScanRowFar for them.
 */
#include "engine3d/raster/Projection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/FloatConversion.h"
#include "layers/surfaces/Window.h"

VertexAttributes attributesForStyle(int style) {
  switch (style) {
    case 0:
    case 1:
    case 2:
    case 3:
      return VertexAttributes::texture;
    case 4:
      return VertexAttributes::textureAnysize;
    case 5:
      return VertexAttributes::dualTexture;
    case 6:
      return VertexAttributes::textureGouraud;
    case 7:
      return VertexAttributes::gouraud8;
    case 8:
      return VertexAttributes::gouraud32;
    default:
      return VertexAttributes::flat;
  }
}

ViewportMapping perspectiveViewport(const Window& window) {
  return {static_cast<float>(window.cx), static_cast<float>(window.cy), static_cast<float>(window.halfWidth),
          static_cast<float>(window.halfHeight)};
}

ViewportMapping orthographicViewport(const Window& window) {
  const float halfWidth = static_cast<float>(window.halfWidth);
  // Half sizes 320 x 240 give 0.75, hence scaleY 0.375; the test keeps a zero width from dividing.
  const float aspect = window.halfWidth != 0 ? static_cast<float>(window.halfHeight) / halfWidth : 0.0f;
  return {static_cast<float>(window.cx), static_cast<float>(window.cy), kOrthographicZoom,
          aspect * kOrthographicZoom};
}

int32_t firstScanRowFar(float screenY) {
  // Held to +-2^62 so the subtraction below cannot wrap; rows that far out are clamped anyway.
  constexpr long long kBound = 1LL << 62;
  // The value is already whole after trunc, so roundToInt64 cannot move it to a neighbour.
  const long long scaled =
      std::clamp(roundToInt64(std::trunc(-65535.0 * static_cast<double>(screenY))), -kBound, kBound);
  // For Y = 40000.5, scaled is -2621432767 and the sum 2621465534, giving row 40000; the sum
  // exceeds int32, hence the 64-bit arithmetic.
  const long long row = (32767LL - scaled) >> 16;  // arithmetic shift: rounds toward minus infinity
  if (row > INT32_MAX) return INT32_MAX;
  if (row < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(row);
}
