#pragma once
// The projection stage: camera-space pool vertices to screen-space
// ProjectedVertex records, perspective (divide by z) or orthographic (no
// divide), onto a Window. Each vertex leaves with the attributes its
// Material's style reads, already multiplied by w = 1/z, so the rasterizers
// interpolate them with perspective correction.
//
// Plain functions over plain records; the polygon lists (PolygonLists.h)
// call them once per pool vertex and frame.
#include <cstdint>

#include "engine3d/objects/MeshRecords.h"
#include "engine3d/objects/ProjectedRecords.h"

class Window;

// Where camera space lands on the screen: sx = x * scaleX (* w) + centreX,
// Y = centreY - (w *) (y * scaleY).
struct ViewportMapping {
  float centreX = 0.0f;
  float centreY = 0.0f;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
};

// The attributes a style's rasterizer reads, one projection each.
enum class VertexAttributes {
  texture,          // 256 w u, 256 w v
  textureAnysize,   // w (W - 1) u, w (H - 1) v
  textureGouraud,   // 256 w u, 256 w v, w i
  dualTexture,      // 256 w u, 256 w v, 256 w i, 256 w j
  gouraud8,         // a2 = w i
  gouraud32,        // w u, w v, w j (red, green, blue)
  flat,             // none
};

// By Material style number (0 to 12); numbers outside name the flat styles.
VertexAttributes attributesForStyle(int style);

// Size of the map a textureAnysize32bpp polygon reads (0 x 0 for the others).
struct MapSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The window's centre and half sizes as floats.
ViewportMapping perspectiveViewport(const Window& window);
// The centre as above; scaleX = zoom, scaleY = (half height / half width) x
// zoom, with the zoom 0.5 (scaleY 0 for a window of no width, which draws nothing).
ViewportMapping orthographicViewport(const Window& window);
constexpr float kOrthographicZoom = 0.5f;

// The first scan row a vertex at screen y Y covers: (32767 - trunc(-65535 Y))
// >> 16, about the smallest row r with r >= Y - 0.5. Worked in 64 bits and
// saturated into int32, so a vertex far outside the window (an orthographic
// scene reaching past it) gives a row far outside the window, never a wrapped one.
int32_t firstScanRowFar(float screenY);
inline int32_t firstScanRow(float screenY) {
  // Within +-2^31 the conversion's own truncation is trunc(); the rest
  // (NaN included) takes the saturating way.
  const double scaled = -65535.0 * static_cast<double>(screenY);
  if (scaled > -2147483648.0 && scaled < 2147483648.0)
    return static_cast<int32_t>((32767LL - static_cast<long long>(scaled)) >> 16);
  return firstScanRowFar(screenY);
}

// Intensities are held to 0..255 before they are scaled by w, so the loops'
// row of the lookup table (i >> 16 in 16.16) is the intensity itself.
inline float heldIntensity(float intensity) {
  if (intensity > 255.0f) return 255.0f;
  return intensity >= 0.0f ? intensity : 0.0f;  // NaN is held to 0 too
}

// The map-scaled attributes of one vertex at inverse depth w; every product
// is rounded to float as it is formed.
inline void writeAttributes(const MeshVertex& q, VertexAttributes attributes, MapSize map, float w,
                            ProjectedVertex& out) {
  const float mapScale = 256.0f * w;
  if (attributes == VertexAttributes::texture || attributes == VertexAttributes::textureGouraud ||
      attributes == VertexAttributes::dualTexture) {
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
    case VertexAttributes::gouraud8:
      out.a[2] = w * heldIntensity(q.i);
      break;
    case VertexAttributes::dualTexture:
      out.a[2] = mapScale * q.i;
      out.a[3] = mapScale * q.j;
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
inline void writeScreenPosition(const MeshVertex& q, const ViewportMapping& view, float w, ProjectedVertex& out) {
  out.w = w;
  out.sx = ((q.position.x * view.scaleX) * w) + view.centreX;
  const float screenY = view.centreY - w * (q.position.y * view.scaleY);
  out.firstRow = firstScanRow(screenY);
  out.sy = screenY - 0.5f;
}

// Both at once, for a vertex at inverse depth w.
inline void projectAt(const MeshVertex& q, VertexAttributes attributes, MapSize map, const ViewportMapping& view,
                      float w, ProjectedVertex& out) {
  writeScreenPosition(q, view, w, out);
  writeAttributes(q, attributes, map, w, out);
}

struct PerspectiveProjection {
  static ViewportMapping viewport(const Window& window) { return perspectiveViewport(window); }
  static void project(const MeshVertex& q, VertexAttributes attributes, MapSize map, const ViewportMapping& view,
                      ProjectedVertex& out) {
    projectAt(q, attributes, map, view, static_cast<float>(1.0 / static_cast<double>(q.position.z)), out);
  }
};

// Every vertex gets w = 1: orthographic lists neither sort by depth nor
// depth-test.
struct OrthographicProjection {
  static ViewportMapping viewport(const Window& window) { return orthographicViewport(window); }
  static void project(const MeshVertex& q, VertexAttributes attributes, MapSize map, const ViewportMapping& view,
                      ProjectedVertex& out) {
    projectAt(q, attributes, map, view, 1.0f, out);
  }
};

// A pool vertex's projection this frame is kept in its link field.
inline ProjectedVertex* projectionOf(const MeshVertex& poolVertex) {
  return reinterpret_cast<ProjectedVertex*>(poolVertex.link);
}
inline void setProjection(MeshVertex& poolVertex, ProjectedVertex* projected) {
  poolVertex.link = reinterpret_cast<MeshVertex*>(projected);
}
