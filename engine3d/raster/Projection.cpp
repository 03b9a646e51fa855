#include "engine3d/raster/Projection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/FloatConversion.h"
#include "layers/surfaces/Window.h"

namespace {
// The map-scaled attributes of one vertex at inverse depth w; every product
// is rounded to float as it is formed.
void writeAttributes(const MeshVertex& q, VertexAttributes attributes, MapSize map, float w, ProjectedVertex& out) {
  const float mapScale = 256.0f * w;
  const bool mapCoordinates = attributes == VertexAttributes::texture ||
                              attributes == VertexAttributes::textureGouraud ||
                              attributes == VertexAttributes::dualTexture;
  if (mapCoordinates) {
    out.a[0] = mapScale * q.u;
    out.a[1] = mapScale * q.v;
  }
  switch (attributes) {
    case VertexAttributes::texture:
      break;
    case VertexAttributes::textureAnysize:
      out.a[0] = (w * static_cast<float>(map.width - 1)) * q.u;
      out.a[1] = (w * static_cast<float>(map.height - 1)) * q.v;
      break;
    case VertexAttributes::textureGouraud:
      out.a[2] = w * heldIntensity(q.i);
      break;
    case VertexAttributes::dualTexture:
      out.a[2] = mapScale * q.i;
      out.a[3] = mapScale * q.j;
      break;
    case VertexAttributes::gouraud8:
      out.a[2] = w * heldIntensity(q.i);
      break;
    case VertexAttributes::gouraud32:
      out.a[0] = w * q.u;
      out.a[1] = w * q.v;
      out.a[2] = w * q.j;
      break;
    case VertexAttributes::flat:
      break;
  }
}

// Screen position and first row; w is 1 for the orthographic projection, and
// multiplying by 1 changes no float, so both projections share the formulas.
void writeScreenPosition(const MeshVertex& q, const ViewportMapping& view, float w, ProjectedVertex& out) {
  out.w = w;
  out.sx = ((q.position.x * view.scaleX) * w) + view.centreX;
  const float screenY = view.centreY - w * (q.position.y * view.scaleY);
  out.firstRow = firstScanRow(screenY);
  out.sy = screenY - 0.5f;
}

}  // namespace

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
  const float aspect = window.halfWidth != 0 ? static_cast<float>(window.halfHeight) / halfWidth : 0.0f;
  return {static_cast<float>(window.cx), static_cast<float>(window.cy), kOrthographicZoom,
          aspect * kOrthographicZoom};
}

int32_t firstScanRow(float screenY) {
  // Held to +-2^62 so the subtraction below cannot wrap; rows that far out are clamped anyway.
  constexpr long long kBound = 1LL << 62;
  const long long scaled =
      std::clamp(roundToInt64(std::trunc(-65535.0 * static_cast<double>(screenY))), -kBound, kBound);
  const long long row = (32767LL - scaled) >> 16;  // arithmetic shift: rounds toward minus infinity
  if (row > INT32_MAX) return INT32_MAX;
  if (row < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(row);
}

float heldIntensity(float intensity) {
  if (intensity > 255.0f) return 255.0f;
  return intensity >= 0.0f ? intensity : 0.0f;  // NaN is held to 0 too
}

void PerspectiveProjection::project(const MeshVertex& q, VertexAttributes attributes, MapSize map,
                                    const ViewportMapping& view, ProjectedVertex& out) {
  const float w = static_cast<float>(1.0 / static_cast<double>(q.position.z));
  writeScreenPosition(q, view, w, out);
  writeAttributes(q, attributes, map, w, out);
}

void OrthographicProjection::project(const MeshVertex& q, VertexAttributes attributes, MapSize map,
                                     const ViewportMapping& view, ProjectedVertex& out) {
  writeScreenPosition(q, view, 1.0f, out);
  writeAttributes(q, attributes, map, 1.0f, out);
}
