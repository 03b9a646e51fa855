#pragma once
// A plain marching-cubes pass over the whole lattice of an isosurface, for
// the tests (the tracked surface against it) and the benchmarks (its cost
// beside the tracked one): every lattice point evaluated, every cell
// classified, with the same tables, field sums and vertex formula, writing
// into buffers sized once.
#include <array>
#include <cstdint>
#include <vector>

#include "engine3d/isosurfaces/IsoTables.h"
#include "engine3d/isosurfaces/Isosurface.h"

class FullLatticeMarch {
 public:
  struct Vertex {
    Vector3 position;
    Vector3 normal;
  };
  // One triangle as the lattice edges of its corners, in the stored order.
  using Triangle = std::array<int32_t, 3>;

  explicit FullLatticeMarch(const IsoLattice& lattice)
      : values_(lattice.pointCount), edgeVertex_(lattice.edgeCount, -1) {
    vertices.reserve(lattice.edgeCount);
    triangles.reserve(5 * static_cast<size_t>(lattice.cellCount));
  }

  // The surface of `surface`'s primitives and isolevel; returns the number of
  // field evaluations.
  int64_t run(const Isosurface& surface) {
    const IsoLattice& lattice = surface.lattice();
    vertices.clear();
    triangles.clear();
    for (int p = 0; p < lattice.pointCount; ++p) {
      float value = 0.0f;
      for (int n = 0; n < surface.primitiveCount; ++n) value += surface.primitives[n]->value(lattice.points[p].position);
      values_[p] = value;
    }
    std::fill(edgeVertex_.begin(), edgeVertex_.end(), -1);
    for (int k = 0; k < lattice.nz; ++k)
      for (int j = 0; j < lattice.ny; ++j)
        for (int i = 0; i < lattice.nx; ++i) {
          int32_t corners[8], edges[12];
          lattice.cellCorners(i, j, k, corners);
          int caseIndex = 0;
          for (int n = 0; n < 8; ++n)
            if (values_[corners[n]] < surface.isolevel) caseIndex |= 1 << n;
          if (caseIndex == 0 || caseIndex == 255) continue;
          lattice.cellEdges(i, j, k, edges);
          const int8_t* row = isoTriangleTable[caseIndex];
          for (int t = 0; t < 15 && row[t] >= 0; t += 3) {
            Triangle triangle;
            for (int n = 0; n < 3; ++n) {
              const int32_t edge = edges[row[t + 2 - n]];
              if (edgeVertex_[edge] < 0) addVertex(surface, edge);
              triangle[n] = edge;
            }
            triangles.push_back(triangle);
          }
        }
    return int64_t{lattice.pointCount} * surface.primitiveCount;
  }

  std::vector<Vertex> vertices;
  std::vector<Triangle> triangles;

 private:
  void addVertex(const Isosurface& surface, int32_t edge) {
    const IsoLattice& lattice = surface.lattice();
    const IsoLatticeEdge& e = lattice.edges[edge];
    const float va = values_[e.lower], vb = values_[e.upper];
    float share = (surface.isolevel - va) * (1.0f / (vb - va));
    if (!(share >= 0.0f)) share = 0.0f;
    if (share > 1.0f) share = 1.0f;
    const Vector3 a = lattice.points[e.lower].position, b = lattice.points[e.upper].position;
    Vertex vertex;
    vertex.position = a + (b - a) * share;
    Vector3 g;
    for (int n = 0; n < surface.primitiveCount; ++n) g += surface.primitives[n]->gradient(vertex.position);
    vertex.normal = unitOrZero(g);
    edgeVertex_[edge] = static_cast<int32_t>(vertices.size());
    vertices.push_back(vertex);
  }

  std::vector<float> values_;
  std::vector<int32_t> edgeVertex_;
};
