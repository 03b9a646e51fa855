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
int32_t firstScanRow(float screenY);

// Intensities are held to 0..255 before they are scaled by w, so the loops'
// row of the lookup table (i >> 16 in 16.16) is the intensity itself.
float heldIntensity(float intensity);

struct PerspectiveProjection {
  static ViewportMapping viewport(const Window& window) { return perspectiveViewport(window); }
  static void project(const MeshVertex& q, VertexAttributes attributes, MapSize map, const ViewportMapping& view,
                      ProjectedVertex& out);
};

// Every vertex gets w = 1: orthographic lists neither sort by depth nor
// depth-test.
struct OrthographicProjection {
  static ViewportMapping viewport(const Window& window) { return orthographicViewport(window); }
  static void project(const MeshVertex& q, VertexAttributes attributes, MapSize map, const ViewportMapping& view,
                      ProjectedVertex& out);
};

// A pool vertex's projection this frame is kept in its link field.
inline ProjectedVertex* projectionOf(const MeshVertex& poolVertex) {
  return reinterpret_cast<ProjectedVertex*>(poolVertex.link);
}
inline void setProjection(MeshVertex& poolVertex, ProjectedVertex* projected) {
  poolVertex.link = reinterpret_cast<MeshVertex*>(projected);
}
