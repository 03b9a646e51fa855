/*
 * Checks the grid of points, edges and cells on which isosurfaces are built: its numbering, its
 * coordinates, the sizes it accepts and the memory it accounts for. The parameterised test
 * recomputes each index by hand, compares it with the lattice's own functions and then inspects
 * the record stored there. Cells are checked last, since their corner and edge lists are expressed
 * through the point and edge indices verified before them.
 */
#include "engine3d/isosurfaces/IsoLattice.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/Error.h"
#include "core/LayerManager.h"
#include "engine3d/isosurfaces/IsoTables.h"
#include "support/TestSupport.h"

namespace {
// The parameter is the grid size, the number of cells along one axis.
class IsoLatticeSizes : public ::testing::TestWithParam<int> {};
}  // namespace

// The index formulas, written out here independently, hold for every record
// the construction loops make.
TEST_P(IsoLatticeSizes, IndexFormulasAndRecords) {
  const int g = GetParam();
  // A cell size of 0.5 keeps the coordinates exact in binary, so positions can be compared with
  // EXPECT_EQ.
  const IsoLattice lattice(g, 0.5f);
  EXPECT_EQ(lattice.cellCount, g * g * g);
  EXPECT_EQ(lattice.pointCount, (g + 1) * (g + 1) * (g + 1));
  // Each axis has g edges on each of (g+1)^2 lines, stored as three blocks in the order x, y, z.
  // For g = 2 that is 54 edges, with y starting at 18 and z at 36, beside 27 points and 8 cells.
  EXPECT_EQ(lattice.edgeCount, 3 * g * (g + 1) * (g + 1));
  EXPECT_EQ(lattice.firstYEdge, g * (g + 1) * (g + 1));
  EXPECT_EQ(lattice.firstZEdge, 2 * g * (g + 1) * (g + 1));

  // Points run to g inclusive, one more than the cells on each axis.
  for (int k = 0; k <= g; ++k)
    for (int j = 0; j <= g; ++j)
      for (int i = 0; i <= g; ++i) {
        const int p = i + (g + 1) * (j + (g + 1) * k);
        // ASSERT rather than EXPECT: with a wrong index the record checks that follow would
        // compare unrelated entries.
        ASSERT_EQ(lattice.pointIndex(i, j, k), p);
        const Vector3 at = lattice.points[p].position;
        // The lattice is centred on the origin: for g = 2, x takes the values -0.5, 0 and 0.5.
        EXPECT_EQ(at.x, (i - 0.5f * g) * 0.5f);
        EXPECT_EQ(at.y, (j - 0.5f * g) * 0.5f);
        EXPECT_EQ(at.z, (k - 0.5f * g) * 0.5f);
        EXPECT_EQ(lattice.points[p].stamp, 0u);
        // A point on the far face starts no edge along that axis, hence the three guards.
        if (i < g) {
          // Each block counts fastest along its own axis; here k comes next and j last. With g =
          // 2, point (1,2,0) is number 7 and its x edge is 1 + 2 * (0 + 3 * 2) = 13, leading to
          // point 8.
          const int x = i + g * (k + (g + 1) * j);
          ASSERT_EQ(lattice.xEdgeIndex(i, j, k), x);
          EXPECT_EQ(lattice.edges[x].lower, p);
          EXPECT_EQ(lattice.edges[x].upper, lattice.pointIndex(i + 1, j, k));
        }
        if (j < g) {
          // Here k is again the middle index but i the outermost: for g = 2, (1,1,2) gives 18 + 1
          // + 2 * (2 + 3 * 1) = 29.
          const int y = lattice.firstYEdge + j + g * (k + (g + 1) * i);
          ASSERT_EQ(lattice.yEdgeIndex(i, j, k), y);
          EXPECT_EQ(lattice.edges[y].lower, p);
          EXPECT_EQ(lattice.edges[y].upper, lattice.pointIndex(i, j + 1, k));
        }
        if (k < g) {
          const int z = lattice.firstZEdge + k + g * (j + (g + 1) * i);
          ASSERT_EQ(lattice.zEdgeIndex(i, j, k), z);
          EXPECT_EQ(lattice.edges[z].lower, p);
          EXPECT_EQ(lattice.edges[z].upper, lattice.pointIndex(i, j, k + 1));
        }
      }
  for (int e = 0; e < lattice.edgeCount; ++e) EXPECT_EQ(lattice.edges[e].stamp, 0u);

  for (int k = 0; k < g; ++k)
    for (int j = 0; j < g; ++j)
      for (int i = 0; i < g; ++i) {
        const int c = i + g * (j + g * k);
        ASSERT_EQ(lattice.cellIndex(i, j, k), c);
        EXPECT_EQ(lattice.cells[c].stamp, 0u);
        int32_t cellCorners[8], cellEdges[12];
        lattice.cellCorners(i, j, k, cellCorners);
        lattice.cellEdges(i, j, k, cellEdges);
        // Corners go round the face at k, then round the face at k + 1 in the same order.
        const int corners[8] = {lattice.pointIndex(i, j, k),         lattice.pointIndex(i + 1, j, k),
                                lattice.pointIndex(i + 1, j + 1, k), lattice.pointIndex(i, j + 1, k),
                                lattice.pointIndex(i, j, k + 1),     lattice.pointIndex(i + 1, j, k + 1),
                                lattice.pointIndex(i + 1, j + 1, k + 1), lattice.pointIndex(i, j + 1, k + 1)};
        for (int n = 0; n < 8; ++n) EXPECT_EQ(cellCorners[n], corners[n]) << n;
        // Edges 0 to 3 ring the face at k, 4 to 7 the face at k + 1, and 8 to 11 rise from corners
        // 0 to 3.
        const int edges[12] = {lattice.xEdgeIndex(i, j, k),         lattice.yEdgeIndex(i + 1, j, k),
                               lattice.xEdgeIndex(i, j + 1, k),     lattice.yEdgeIndex(i, j, k),
                               lattice.xEdgeIndex(i, j, k + 1),     lattice.yEdgeIndex(i + 1, j, k + 1),
                               lattice.xEdgeIndex(i, j + 1, k + 1), lattice.yEdgeIndex(i, j, k + 1),
                               lattice.zEdgeIndex(i, j, k),         lattice.zEdgeIndex(i + 1, j, k),
                               lattice.zEdgeIndex(i + 1, j + 1, k), lattice.zEdgeIndex(i, j + 1, k)};
        for (int n = 0; n < 12; ++n) {
          EXPECT_EQ(cellEdges[n], edges[n]) << n;
          // The edge joins the two corners the cell-edge table names.
          EXPECT_EQ(lattice.edges[cellEdges[n]].lower, cellCorners[isoCellEdgeTable[n].fromCorner]) << n;
          // Lower and upper follow the coordinate, not the walk round the face: edge 2 runs from
          // corner 3 to corner 2, and the table has to name them that way.
          EXPECT_EQ(lattice.edges[cellEdges[n]].upper, cellCorners[isoCellEdgeTable[n].toCorner]) << n;
        }
      }
}

// Covers the smallest grid, an even one and a larger odd one.
INSTANTIATE_TEST_SUITE_P(GridSizes, IsoLatticeSizes, ::testing::Values(1, 2, 5));

TEST(IsoLattice, OddGridPutsTheOriginInACellMiddle) {
  const IsoLattice lattice(1, 2.0f);
  EXPECT_EQ(lattice.points[0].position.x, -1.0f);
  EXPECT_EQ(lattice.points[lattice.pointIndex(1, 1, 1)].position.z, 1.0f);
}

TEST(IsoLattice, SizesOutsideTheirRangesAreRefused) {
  struct Case {
    int grid;
    float cell;
    const char* message;
  };
  // With grid 128 the outermost point lies 64 cells from the origin, and 64 * 1e37 exceeds the
  // largest float, about 3.4e38. NaN needs its own case because it compares false with every
  // number.
  const Case cases[] = {
      {0, 1.0f, "grid size out of range (1 to 128) : 0"},
      {-1, 1.0f, "grid size out of range (1 to 128) : -1"},
      {129, 1.0f, "grid size out of range (1 to 128) : 129"},
      {100000, 0.1f, "grid size out of range (1 to 128) : 100000"},
      {32, -1.0f, "cell size must be above 0 and keep the lattice finite : -1"},
      {32, 0.0f, "cell size must be above 0 and keep the lattice finite : 0"},
      {32, std::numeric_limits<float>::quiet_NaN(), "cell size must be above 0 and keep the lattice finite : nan"},
      {32, std::numeric_limits<float>::infinity(), "cell size must be above 0 and keep the lattice finite : inf"},
      {128, 1e37f, "cell size must be above 0 and keep the lattice finite : 1e+37"},
  };
  for (const Case& c : cases) {
    try {
      IsoLattice lattice(c.grid, c.cell);
      ADD_FAILURE() << c.grid << " " << c.cell;
    } catch (const error& e) {
      EXPECT_EQ(e.message, std::string("Isosurface::Isosurface: ") + c.message);
    }
  }
  // The largest cell whose outermost points stay finite at grid size 2.
  const IsoLattice widest(2, std::numeric_limits<float>::max());
  // At grid size 2 the outermost point is one cell from the origin, so even the largest float is
  // accepted, although the full width would overflow.
  EXPECT_EQ(widest.points[0].position.x, -std::numeric_limits<float>::max());
}

TEST(IsoLattice, TheLatticeIsCountedInTheMemoryBudget) {
  // Points (g+1)^3, edges 3 g (g+1)^2, cells g^3.
  auto latticeBytes = [](uint64_t g) {
    // The 64-bit g keeps these products from overflowing. For g = 16 they count 4913 points, 13872
    // edges and 4096 cells.
    return sizeof(IsoLatticePoint) * (g + 1) * (g + 1) * (g + 1) + sizeof(IsoLatticeEdge) * 3 * g * (g + 1) * (g + 1) +
           sizeof(IsoCell) * g * g * g;
  };
  // Set before the manager is created and put back to 0 after the inner block has destroyed it, so
  // later tests do not inherit the limit.
  LayerManager::setMemoryBudgetForTests(uint64_t{64} << 20);
  {
    ScopedLayerManager pools(0, 1, 16);
    const uint64_t before = layerManager->memoryInUse();
    // Guards the test itself: if the records shrank enough to fit 64 MiB, the refusal below would
    // no longer be exercised.
    ASSERT_GT(latticeBytes(128), uint64_t{64} << 20);
    try {
      IsoLattice lattice(128, 0.1f);
      ADD_FAILURE() << "a 128-cell lattice past the budget was made";
    } catch (const error& e) {
      EXPECT_EQ(e.message, "LayerManager::alloc : not enough memory for " + std::to_string(latticeBytes(128)) + " bytes");
    }
    // A refused lattice must leave nothing counted.
    EXPECT_EQ(layerManager->memoryInUse(), before);
    {
      const IsoLattice lattice(16, 0.5f);
      EXPECT_EQ(layerManager->memoryInUse(), before + latticeBytes(16));
    }
    // The inner block has ended, so the lattice's destructor must have given its bytes back.
    EXPECT_EQ(layerManager->memoryInUse(), before);
  }
  LayerManager::setMemoryBudgetForTests(0);
}
