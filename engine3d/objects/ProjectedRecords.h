#pragma once
// The records of the projection stage: screen-space vertices with their
// attributes already multiplied by 1/z, the projected polygons and edges that
// the polygon lists sort and draw.
#include <cstdint>

#include "engine3d/objects/MeshRecords.h"

struct ProjectedVertex {
  float sx = 0.0f;          // screen x
  float sy = 0.0f;          // screen y minus 0.5
  int32_t firstRow = 0;     // first scan row of the vertex
  float a[4] = {};          // attributes by material style, times w
  float w = 0.0f;           // 1/z (1.0 for the orthographic projection)
};

struct ProjectedPolygon {
  Material* material = nullptr;
  uint32_t color = 0;
  int32_t count = 0;        // corners, at most 8
  ProjectedVertex* vertices[kMaxPolygonCorners] = {};
};

struct ProjectedEdge {
  ProjectedVertex* v1 = nullptr;
  ProjectedVertex* v2 = nullptr;
};
