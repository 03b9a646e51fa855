#pragma once
// The run-wide buffers of the projection stage, sized once at start-up from
// the same capacities as the clipping pool (every pool record yields at most
// one projected record): the projected polygon list and a second polygon
// buffer with two arrays of sort keys and two of row flags for the depth sort, the projected
// vertices and edges, and the pointer list of the depth-buffered draw; the
// sort also keeps an array of polygon numbers in sorted order. One
// list is filled and drawn at a time; resetCounts starts a frame's list.
#include <cstdint>

#include "core/FloatConversion.h"
#include "engine3d/objects/ProjectedRecords.h"
#include "engine3d/objects/RecordPool.h"

// A polygon's depth-sort key: round(10920 * (w2 + w1 + w0)) over its first
// three corners (0 for a missing corner), as an unsigned word; the sort
// orders by its low 16 bits.
inline uint32_t depthSortKey(const ProjectedPolygon& polygon) {
  auto depthOf = [&](int corner) {
    return corner < polygon.count && polygon.vertices[corner] ? polygon.vertices[corner]->w : 0.0f;
  };
  const float sum = depthOf(2) + depthOf(1) + depthOf(0);
  return static_cast<uint32_t>(roundToInt(sum * 10920.0f));
}

// A polygon's row flag: 1 when its corners (at most 8, all present) reach
// more than one first scan row, 0 when they share one or are fewer than two.
inline uint8_t reachesTwoRows(const ProjectedPolygon& polygon) {
  const int corners = polygon.count < kMaxPolygonCorners ? polygon.count : kMaxPolygonCorners;
  if (corners < 2) return 0;
  const int32_t first = polygon.vertices[0]->firstRow;
  bool two = false;
  for (int i = 1; i < corners; ++i) two |= polygon.vertices[i]->firstRow != first;
  return two ? 1 : 0;
}

struct PolygonBuffers {
  // All but the pointer list, which has its own capacity.
  explicit PolygonBuffers(int maxPolys = 0, int maxVerts = 0, int maxEdges = 0);

  RecordPool<ProjectedPolygon> polygons;
  RecordPool<ProjectedPolygon> sortedPolygons;
  // The list's keys: the projection adds each polygon's key as it adds the
  // polygon, so while the counts agree the sort reads them from here and not
  // from the corners; a list filled otherwise has its keys made by the sort.
  RecordPool<uint32_t> sortKeys;
  RecordPool<uint32_t> sortKeysSwap;
  RecordPool<uint32_t> sortOrder;
  // Beside the keys, and kept as they are: 1 where the polygon's corners
  // reach more than one first scan row, 0 where they share one (such a
  // polygon covers no pixel centre, so the draws pass it by without reading
  // its corners). Read only while their count agrees with the list's.
  RecordPool<uint8_t> spansRows;
  RecordPool<uint8_t> spansRowsSwap;
  RecordPool<ProjectedVertex> vertices;
  RecordPool<ProjectedEdge> edges;
  RecordPool<ProjectedPolygon*> zbufferList;

  // The polygon, key, row flag, vertex and edge counts back to 0 (the depth sort and the
  // depth-buffered draw reset their own).
  void resetCounts();
};

// The buffers; empty (capacity 0) until the two initialisers run.
PolygonBuffers& polygonBuffers();
// Every buffer but the depth-buffered draw's pointer list, zeroed. Throws
// `error` for a negative capacity or when the memory cannot be had.
void initPolygonLists(int maxPolys, int maxVerts, int maxEdges);
// The depth-buffered draw's pointer list.
void initZbufferList(int maxPolys);

// All buffers empty again; for tests.
void resetPolygonBuffersForTests();
