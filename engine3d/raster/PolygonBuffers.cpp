/*
 * Holds the one shared set of projection and sort buffers and sizes it in two independent steps,
 * one for the polygon lists and one for the depth-buffered draw's pointer list. Until those run,
 * each pool has capacity 0.
 */
#include "engine3d/raster/PolygonBuffers.h"

#include <utility>

namespace {
PolygonBuffers& buffers() {
  // Never deleted, so code that runs during static destruction can still use it.
  static PolygonBuffers* shared = new PolygonBuffers();  // lives until the process ends
  return *shared;
}

constexpr const char* kOwner = "polygon lists";
}  // namespace

PolygonBuffers& polygonBuffers() { return buffers(); }

PolygonBuffers::PolygonBuffers(int polys, int verts, int edgeCount)
    : polygons(polys, kOwner, "projected polygons", "max_polys"),
      sortedPolygons(polys, kOwner, "sorted polygons", "max_polys"),
      sortKeys(polys, kOwner, "sort keys", "max_polys"),
      sortKeysSwap(polys, kOwner, "sort keys", "max_polys"),
      sortOrder(polys, kOwner, "sort keys", "max_polys"),
      spansRows(polys, kOwner, "sort keys", "max_polys"),
      spansRowsSwap(polys, kOwner, "sort keys", "max_polys"),
      vertices(verts, kOwner, "projected vertices", "max_verts"),
      edges(edgeCount, kOwner, "projected edges", "max_edges"),
      zbufferList(0, kOwner, "depth-buffered polygons", "max_polys") {}

void PolygonBuffers::resetCounts() {
  polygons.reset();
  sortKeys.reset();
  spansRows.reset();
  vertices.reset();
  edges.reset();
}

// The assignment replaces every pool, and the new set's pointer list has capacity 0, so the
// current one is moved out first and put back. The two initialisers can therefore run in either
// order.
void initPolygonLists(int polys, int verts, int edgeCount) {
  PolygonBuffers& b = buffers();
  RecordPool<ProjectedPolygon*> zbufferList = std::move(b.zbufferList);
  b = PolygonBuffers(polys, verts, edgeCount);
  b.zbufferList = std::move(zbufferList);
}

void initZbufferList(int polys) {
  buffers().zbufferList = RecordPool<ProjectedPolygon*>(polys, kOwner, "depth-buffered polygons", "max_polys");
}

void resetPolygonBuffersForTests() { buffers() = PolygonBuffers{}; }
