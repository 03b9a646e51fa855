#pragma once
// The run-wide per-frame pool of the clipping stage: room for max_polys
// clipped polygons, max_verts vertices (transformed corners, clip
// intersections, four per sprite) and max_edges edges, sized once at
// start-up from config.txt and shared by every Fustrum. Each frame starts
// with beginFrame (counts back to 0); the flushes record the peaks that the
// exit statistics log. Adding past a capacity throws `error` (see
// RecordPool), never overruns.
#include "engine3d/objects/MeshRecords.h"
#include "engine3d/objects/RecordPool.h"

struct FustrumPool {
  explicit FustrumPool(int maxPolys = 0, int maxVerts = 0, int maxEdges = 0);

  RecordPool<MeshPolygon> polygons;
  RecordPool<MeshVertex> vertices;
  RecordPool<MeshEdge> edges;

  void beginFrame();
  // At the polygon flush: maxPolys and maxVerts take the frame's counts when higher.
  void notePolygonFlush();
  // At the edge flush: maxEdges and maxVerts likewise.
  void noteEdgeFlush();
};

// The pool; empty (capacity 0) until initFustrumPool.
FustrumPool& fustrumPool();
// Allocates the pool, zeroed; called once at start-up before any 3D drawing.
// Throws `error` for a negative capacity or when the memory cannot be had.
void initFustrumPool(int maxPolys, int maxVerts, int maxEdges);

// Peak numbers of polygons, edges and vertices held at once during the run, 0 at start.
extern int maxPolys;
extern int maxEdges;
extern int maxVerts;

// Empty pool and peaks back to 0; for tests.
void resetFustrumPoolForTests();
