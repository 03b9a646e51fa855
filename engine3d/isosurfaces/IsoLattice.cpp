/*
 * A cubic lattice of points, edges and cells is laid out once, centred on the origin. The
 * constructor checks the sizes, derives the three counts, allocates the arrays and then fills
 * them. Points and edges lie in a fixed order, so a cell can reach its 8 corners and 12 edges by
 * adding stored offsets to its lowest ones. The fill loops and the index functions must therefore
 * agree on that order.
 */
#include "engine3d/isosurfaces/IsoLattice.h"

#include <cmath>
#include <sstream>

#include "core/Error.h"
#include "engine3d/isosurfaces/IsoTables.h"

namespace {
// The lattice's outermost points lie at +-gridSize / 2 cells: they must be
// finite floats for the field and the vertices to stay finite.
int checkedGridSize(int gridSize, float cellSize) {
  if (gridSize < 1 || gridSize > IsoLattice::kMaxGridSize)
    throw error("Isosurface::Isosurface: grid size out of range (1 to 128) : " + std::to_string(gridSize));
  // The product is formed in double so that it cannot overflow before it is compared with the
  // largest finite float. The negated tests below also refuse a NaN cell size.
  const double extent = 0.5 * gridSize * static_cast<double>(cellSize);
  if (!(cellSize > 0.0f) || !(extent <= 3.4028234663852886e38)) {
    std::ostringstream text;
    text << "Isosurface::Isosurface: cell size must be above 0 and keep the lattice finite : " << cellSize;
    throw error(text.str());
  }
  // Returning the size lets the check run inside nx's initializer. Members are initialized in the
  // order of their declaration, so nx has to be declared before the counts and arrays for a bad
  // size to be refused ahead of any allocation.
  return gridSize;
}

// Counts in 64 bits; within the grid-size range they fit an int.
int64_t cube(int64_t n) { return n * n * n; }
// Each axis has (g + 1)² lines of g edges. A grid of 2 has 3 * 2 * 9 = 54 edges, and one of 128
// has 6390144.
int64_t latticeEdges(int64_t g) { return 3 * g * (g + 1) * (g + 1); }
}  // namespace

IsoLattice::IsoLattice(int gridSize, float cellSize)
    : nx(checkedGridSize(gridSize, cellSize)),
      ny(gridSize),
      nz(gridSize),
      cellSize(cellSize),
      cellCount(static_cast<int>(cube(gridSize))),
      pointCount(static_cast<int>(cube(gridSize + 1))),
      edgeCount(static_cast<int>(latticeEdges(gridSize))),
      storage(uint64_t{sizeof(IsoLatticePoint)} * static_cast<uint64_t>(pointCount) +
              uint64_t{sizeof(IsoLatticeEdge)} * static_cast<uint64_t>(edgeCount) +
              uint64_t{sizeof(IsoCell)} * static_cast<uint64_t>(cellCount)),
      points(std::make_unique<IsoLatticePoint[]>(pointCount)),
      edges(std::make_unique<IsoLatticeEdge[]>(edgeCount)),
      cells(std::make_unique<IsoCell[]>(cellCount)) {
  initPoints();
  initEdges();
  initCells();
}

void IsoLattice::initPoints() {
  const float halfX = 0.5f * static_cast<float>(nx), halfY = 0.5f * static_cast<float>(ny),
              halfZ = 0.5f * static_cast<float>(nz);
  IsoLatticePoint* point = points.get();
  // Here i runs fastest, then j, then k. With grid size 2 and cell size 10 the coordinates along
  // an axis are -10, 0 and 10; an odd grid size has no point at the origin.
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i, ++point) {
        point->position = Vector3((static_cast<float>(i) - halfX) * cellSize, (static_cast<float>(j) - halfY) * cellSize,
                                  (static_cast<float>(k) - halfZ) * cellSize);
        point->value = 0.0f;
        point->stamp = 0;
      }
}

void IsoLattice::initEdges() {
  IsoLatticeEdge* edge = edges.get();
  auto add = [&edge](int lower, int upper) {
    *edge++ = IsoLatticeEdge{lower, upper, 0, 0};
  };
  // The edges are stored as three blocks, X, Y and Z, and in each the coordinate along the edge
  // runs fastest. For grid size 2 a block holds 18 edges, so firstYEdge is 18 and firstZEdge 36.
  for (int j = 0; j <= ny; ++j)
    for (int k = 0; k <= nz; ++k)
      for (int i = 0; i < nx; ++i) add(pointIndex(i, j, k), pointIndex(i + 1, j, k));
  firstYEdge = static_cast<int>(edge - edges.get());
  for (int i = 0; i <= nx; ++i)
    for (int k = 0; k <= nz; ++k)
      for (int j = 0; j < ny; ++j) add(pointIndex(i, j, k), pointIndex(i, j + 1, k));
  firstZEdge = static_cast<int>(edge - edges.get());
  for (int i = 0; i <= nx; ++i)
    for (int j = 0; j <= ny; ++j)
      for (int k = 0; k < nz; ++k) add(pointIndex(i, j, k), pointIndex(i, j, k + 1));
}

// Every record of the cell array starts at stamp 0 (made so); what is left
// are the offsets from a cell's lowest point and edges to its corners and edges.
void IsoLattice::initCells() {
  // The index of a corner of the cell at (0, 0, 0) serves as the offset for every cell, because
  // the steps between points are constant. In the order of initPoints with grid size 2, one step
  // in x, y or z is 1, 3 or 9.
  for (int n = 0; n < 8; ++n)
    cornerOffset[n] = pointIndex(isoCornerOffsets[n][0], isoCornerOffsets[n][1], isoCornerOffsets[n][2]);
  for (int n = 0; n < 12; ++n) {
    const IsoCellEdge& e = isoCellEdgeTable[n];
    switch (e.axis) {
      case IsoAxis::X:
        edgeAxis[n] = 0;
        // Subtracting the axis's edge at (0, 0, 0) leaves a pure offset, to be added to a cell's
        // own lowest edge on that axis; edgeAxis tells which of the three that is. With grid size
        // 2 the X edge one step up in y is 6 further on, and one step up in z is 2.
        edgeOffset[n] = xEdgeIndex(e.dx, e.dy, e.dz) - xEdgeIndex(0, 0, 0);
        break;
      case IsoAxis::Y:
        edgeAxis[n] = 1;
        edgeOffset[n] = yEdgeIndex(e.dx, e.dy, e.dz) - yEdgeIndex(0, 0, 0);
        break;
      case IsoAxis::Z:
        edgeAxis[n] = 2;
        edgeOffset[n] = zEdgeIndex(e.dx, e.dy, e.dz) - zEdgeIndex(0, 0, 0);
        break;
    }
  }
}
