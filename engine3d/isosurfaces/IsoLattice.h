#pragma once
// The cubic lattice under an isosurface: g cells along each axis, centred on
// the origin, with its points, its lattice edges and its cells. Records refer
// to one another by index into the lattice's own arrays.
//
// Layout (i, j, k the x, y, z indices, n = g):
//   point (i, j, k), 0 <= i, j, k <= n:  i + (n+1)(j + (n+1)k), at
//                     ((i - n/2)c, (j - n/2)c, (k - n/2)c) with n/2 real
//   x-edge (i, j, k), i < n:  i + n(k + (n+1)j)
//   y-edge (i, j, k), j < n:  firstYEdge + j + n(k + (n+1)i)
//   z-edge (i, j, k), k < n:  firstZEdge + k + n(j + (n+1)i)
//   cell (i, j, k), each < n: i + n(j + nk); its corners and edges, in the
//                     order of isoCornerOffsets and isoCellEdgeTable, are its
//                     lowest point and its x-, y- and z-edge there plus
//                     offsets that are the same for every cell (cornerOffset,
//                     edgeOffset), so a cell record holds only its stamp
// Every record starts with stamp 0; a record whose stamp equals the frame
// stamp of the current polygonisation holds this frame's value, so nothing is
// cleared between frames.
#include <cstdint>
#include <memory>

#include "core/LayerManager.h"
#include "core/Vector3.h"

struct IsoLatticePoint {
  Vector3 position;
  float value = 0.0f;   // field value, valid while stamp is current
  uint32_t stamp = 0;
};

struct IsoLatticeEdge {
  int32_t lower = 0;    // point index
  int32_t upper = 0;    // point index, one step further along the edge's axis
  int32_t vertex = 0;   // surface vertex slot, valid while stamp is current
  uint32_t stamp = 0;
};

struct IsoCell {
  uint32_t stamp = 0;  // current once the cell was visited this frame
};

class IsoLattice {
 public:
  static constexpr int kMaxGridSize = 128;

  // `gridSize` within 1 to kMaxGridSize, else `error` "Isosurface::Isosurface:
  // grid size out of range (1 to 128) : <g>"; `cellSize` above 0 with the
  // lattice's extent (g / 2 cells) a finite float, else "Isosurface::Isosurface:
  // cell size must be above 0 and keep the lattice finite : <c>".
  IsoLattice(int gridSize, float cellSize);
  IsoLattice(const IsoLattice&) = delete;
  IsoLattice& operator=(const IsoLattice&) = delete;

  int pointIndex(int i, int j, int k) const { return i + (nx + 1) * (j + (ny + 1) * k); }
  int xEdgeIndex(int i, int j, int k) const { return i + nx * (k + (nz + 1) * j); }
  int yEdgeIndex(int i, int j, int k) const { return firstYEdge + j + ny * (k + (nz + 1) * i); }
  int zEdgeIndex(int i, int j, int k) const { return firstZEdge + k + nz * (j + (ny + 1) * i); }
  int cellIndex(int i, int j, int k) const { return i + nx * (j + ny * k); }

  // The point indices of cell (i, j, k)'s corners and the lattice-edge
  // indices of its edges.
  void cellCorners(int i, int j, int k, int32_t corners[8]) const {
    const int32_t base = pointIndex(i, j, k);
    for (int n = 0; n < 8; ++n) corners[n] = base + cornerOffset[n];
  }
  void cellEdges(int i, int j, int k, int32_t edges[12]) const {
    const int32_t bases[3] = {xEdgeIndex(i, j, k), yEdgeIndex(i, j, k), zEdgeIndex(i, j, k)};
    for (int n = 0; n < 12; ++n) edges[n] = bases[edgeAxis[n]] + edgeOffset[n];
  }

  const int nx, ny, nz;
  const float cellSize;
  const int cellCount;
  const int pointCount;
  const int edgeCount;    // 3 g (g+1)^2
  int firstYEdge = 0;     // the x-edge count, g (g+1)^2
  int firstZEdge = 0;     // firstYEdge + (g+1) g (g+1)
  int32_t cornerOffset[8] = {};  // corner n's point index less the cell's lowest point's
  int32_t edgeOffset[12] = {};   // edge n's index less the cell's lattice edge along its axis
  uint8_t edgeAxis[12] = {};     // 0, 1, 2: x, y, z

  BudgetedBytes storage;  // the three arrays below, counted before they are allocated
  std::unique_ptr<IsoLatticePoint[]> points;
  std::unique_ptr<IsoLatticeEdge[]> edges;
  std::unique_ptr<IsoCell[]> cells;

 private:
  // The construction steps, in this order; their loop orders give the index formulas.
  void initPoints();
  void initEdges();
  void initCells();
};
