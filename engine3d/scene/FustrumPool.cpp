/*
 * Keeps the one process-wide pool of frame records, built on first use, and the highest counts
 * seen at flush time. Both flushes note the vertex peak, since polygons and edges draw on the same
 * vertices.
 */
#include "engine3d/scene/FustrumPool.h"

#include <algorithm>

int maxPolys = 0;
int maxEdges = 0;
int maxVerts = 0;

namespace {
FustrumPool& pool() {
  static FustrumPool* shared = new FustrumPool();  // lives until the process ends
  return *shared;
}
}  // namespace

FustrumPool& fustrumPool() { return pool(); }

FustrumPool::FustrumPool(int polys, int verts, int edgeCount)
    : polygons(polys, "Fustrum pool", "polygon records", "max_polys"),
      vertices(verts, "Fustrum pool", "vertex records", "max_verts"),
      edges(edgeCount, "Fustrum pool", "edge records", "max_edges") {}

void FustrumPool::beginFrame() {
  polygons.reset();
  vertices.reset();
  edges.reset();
}

void FustrumPool::notePolygonFlush() {
  maxPolys = std::max(maxPolys, polygons.count());
  maxVerts = std::max(maxVerts, vertices.count());
}

void FustrumPool::noteEdgeFlush() {
  maxEdges = std::max(maxEdges, edges.count());
  maxVerts = std::max(maxVerts, vertices.count());
}

// Assigns into the existing pool object, so references from fustrumPool() stay bound to it; the
// peaks are left as they were.
void initFustrumPool(int polys, int verts, int edgeCount) {
  pool() = FustrumPool(polys, verts, edgeCount);
}

void resetFustrumPoolForTests() {
  pool() = FustrumPool{};
  maxPolys = maxEdges = maxVerts = 0;
}
