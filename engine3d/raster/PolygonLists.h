#pragma once
// The four polygon lists the clipping stage flushes into: perspective or
// orthographic projection, drawn by the painter algorithm or through a
// Zbuffer. Each is a PolygonCollector that projects every pool polygon and
// edge onto its Window and stores the result in the run-wide buffers of
// PolygonBuffers.h, which all lists share: one list is filled and drawn at a
// time, and a list object holds only its viewport, so it is small enough to
// live on the stack or inside an effect and a frame allocates nothing.
//
// Per frame: reset and setViewport, the flushes, then draw32.
//
// Every pool vertex is projected once per frame: the first polygon (or edge)
// flushed that reaches it decides its attributes by its Material's style, and
// the vertex keeps its projection in its link until the frame stamp moves on.
// A run of polygons of one Material looks the Material up once.
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/PolygonCollector.h"
#include "engine3d/raster/DrawStyle.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/raster/Projection.h"
#include "layers/surfaces/Window.h"

class Layer32bpp;
class Zbuffer;

// `styleOf` tells the projection and the draw what each polygon's Material
// asks for (its style, and the size of a textureAnysize32bpp map); tests
// give their own.
template <class Projection>
class ProjectingCollector : public PolygonCollector {
 public:
  explicit ProjectingCollector(DrawStyleLookup styleOf = materialDrawStyle)
      : styleOf_(styleOf), buffers_(polygonBuffers()) {}

  // The window onto which camera space is mapped; the draw cuts what lands
  // outside it, or outside the target, away.
  void setViewport(const Window& window) {
    window_ = window;
    view_ = Projection::viewport(window);
    lastMaterial_ = {};
  }
  const ViewportMapping& viewport() const { return view_; }
  const Window& window() const { return window_; }

  // A frame's Materials hold still from its reset to its draw, so each is
  // looked up once, at its first polygon (the lookup is kept until the next
  // reset or viewport).
  void reset() override {
    buffers_.resetCounts();
    lastMaterial_ = {};
  }

  void addPolygon(const MeshPolygon& polygon) override {
    PolygonBuffers& buffers = buffers_;
    ProjectedPolygon& out = buffers.polygons.add();
    out.material = polygon.material;
    out.color = polygon.color;
    const int corners = polygon.count < 0 ? 0 : (polygon.count > kMaxPolygonCorners ? kMaxPolygonCorners : polygon.count);
    out.count = corners;
    if (!lastMaterial_.known || lastMaterial_.material != polygon.material) lookUp(polygon.material);
    const uint32_t stamp = frameStamp();
    for (int i = 0; i < corners; ++i)
      out.vertices[i] = projected(*polygon.vertices[i], stamp, lastMaterial_.attributes, lastMaterial_.map, buffers);
    const int before = buffers.polygons.count() - 1;
    if (buffers.sortKeys.count() == before) buffers.sortKeys.add() = depthSortKey(out);
    // The corners are still in cache here; the draw reads them again only
    // for the polygons that reach two rows.
    if (buffers.spansRows.count() == before) buffers.spansRows.add() = reachesTwoRows(out);
  }

  void addLine(const MeshEdge& edge) override {
    PolygonBuffers& buffers = buffers_;
    ProjectedEdge& out = buffers.edges.add();
    const uint32_t stamp = frameStamp();
    out.v1 = projected(*edge.v1, stamp, VertexAttributes::flat, {}, buffers);
    out.v2 = projected(*edge.v2, stamp, VertexAttributes::flat, {}, buffers);
  }

 protected:
  DrawStyleLookup styleOf_;

 private:
  // What the projection reads of the last Material met.
  struct MaterialProjection {
    bool known = false;
    const Material* material = nullptr;
    VertexAttributes attributes = VertexAttributes::flat;
    MapSize map;
  };

  void lookUp(const Material* material) {
    const DrawStyle style = styleOf_(material);
    lastMaterial_ = {true, material, attributesForStyle(static_cast<int>(style.style)),
                     MapSize{style.mapWidth, style.mapHeight}};
  }

  ProjectedVertex* projected(MeshVertex& poolVertex, uint32_t stamp, VertexAttributes attributes, MapSize map,
                             PolygonBuffers& buffers) {
    if (static_cast<uint32_t>(poolVertex.stamp) != stamp) {
      ProjectedVertex& out = buffers.vertices.add();
      poolVertex.stamp = static_cast<int32_t>(stamp);
      setProjection(poolVertex, &out);
      Projection::project(poolVertex, attributes, map, view_, out);
    }
    return projectionOf(poolVertex);
  }

  // The run-wide buffers, which stay in one place for the whole run.
  PolygonBuffers& buffers_;
  Window window_;
  ViewportMapping view_;
  MaterialProjection lastMaterial_;
};

// Sorted by depth, drawn back to front.
template <class Projection>
class PainterList final : public ProjectingCollector<Projection> {
 public:
  using ProjectingCollector<Projection>::ProjectingCollector;
  void draw32(Layer32bpp& target);
};

// Sorted by depth, drawn front to back through `zbuffer` (solid Materials
// first, writing depth, the others depth-tested only). A depth layer with
// fewer words than the target has pixels draws nothing.
template <class Projection>
class ZbufferList final : public ProjectingCollector<Projection> {
 public:
  using ProjectingCollector<Projection>::ProjectingCollector;
  void draw32(Layer32bpp& target, Zbuffer& zbuffer);
};

using PainterPolygonList = PainterList<PerspectiveProjection>;
using ZbufferPolygonList = ZbufferList<PerspectiveProjection>;
// Every vertex has w = 1: these neither sort nor depth-test in effect.
using OrthoPainterPolygonList = PainterList<OrthographicProjection>;
using OrthoZbufferPolygonList = ZbufferList<OrthographicProjection>;

extern template class PainterList<PerspectiveProjection>;
extern template class PainterList<OrthographicProjection>;
extern template class ZbufferList<PerspectiveProjection>;
extern template class ZbufferList<OrthographicProjection>;
