#pragma once
// The vertex, polygon and edge records of meshes, shared by the mesh arrays,
// the per-frame clipping pool and the textured quad of the 3D sprites.
// Polygons and edges refer to vertices by pointer; a polygon's corner slots
// hold `count` corners (3 to 8) and then the repeat of corner 0, so an edge
// walk can read corner k and k + 1 without a wrap test.
#include <cstdint>

#include "core/Vector3.h"

class Material;

struct MeshVertex {
  int32_t stamp = 0;      // frame stamp of the last per-frame visit
  int32_t outcode = 0;    // clip code against the view volume
  Vector3 normal;         // unit vertex normal, object space
  MeshVertex* link = nullptr;  // transformed copy in the pool; for a pool vertex its projection
  Vector3 position;       // object space
  float u = 0.0f;         // map coordinates, or red/green for gouraud32bpp
  float v = 0.0f;
  float j = 0.0f;         // second map coordinate, or blue for gouraud32bpp
  float i = 0.0f;         // second map coordinate, or intensity
};

constexpr int kMaxPolygonCorners = 8;

struct MeshPolygon {
  Material* material = nullptr;
  uint32_t color = 0;     // 0x00RRGGBB
  Vector3 normal;
  int32_t count = 0;      // corners, 3 to 8
  MeshVertex* vertices[kMaxPolygonCorners + 1] = {};  // corners, then the repeat of corner 0
};

struct MeshEdge {
  MeshVertex* v1 = nullptr;
  MeshVertex* v2 = nullptr;
};
