/*
 * Checks the marching cubes tables against the geometry of a unit cell, so that a wrong entry
 * shows without a second copy of the tables. Helpers turn corner and edge numbers into points, and
 * a case number into the set of corners below the isolevel. The tests then tie the edge masks,
 * triangle rows and cell edges to one another through those points.
 */
#include "engine3d/isosurfaces/IsoTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct Point {
  double x, y, z;
};
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point crossOf(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dotOf(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Point corner(int n) { return {double(isoCornerOffsets[n][0]), double(isoCornerOffsets[n][1]), double(isoCornerOffsets[n][2])}; }
Point midpoint(int edge) {
  Point a = corner(isoCellEdgeTable[edge].fromCorner), b = corner(isoCellEdgeTable[edge].toCorner);
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}
// Bit n of the case number is set when corner n is below the isolevel; case 3 has corners 0 and 1
// below.
bool below(int caseIndex, int n) { return (caseIndex >> n) & 1; }

// The gradient at p of the trilinear blend of the corners, 0 at the corners
// below the isolevel and 1 at the others: it points away from the below side.
Point towardAbove(int caseIndex, Point p) {
  // Each corner's weight is a product of three factors, so each component replaces one factor by
  // its slope, +1 or -1. For case 1, with corner 0 at the origin, the triangle's centre is (1/6,
  // 1/6, 1/6) and each component is (5/6)^2 = 25/36.
  Point g{0, 0, 0};
  for (int n = 0; n < 8; ++n) {
    if (below(caseIndex, n)) continue;
    Point c = corner(n);
    double wx = c.x ? p.x : 1 - p.x, wy = c.y ? p.y : 1 - p.y, wz = c.z ? p.z : 1 - p.z;
    g.x += (c.x ? 1 : -1) * wy * wz;
    g.y += wx * (c.y ? 1 : -1) * wz;
    g.z += wx * wy * (c.z ? 1 : -1);
  }
  return g;
}

std::vector<int> row(int caseIndex) {
  std::vector<int> numbers;
  // The bound is tested before the entry is read, so a row without a negative end mark still stops
  // at 16.
  for (int n = 0; n < 16 && isoTriangleTable[caseIndex][n] >= 0; ++n) numbers.push_back(isoTriangleTable[caseIndex][n]);
  return numbers;
}
}  // namespace

TEST(IsoTables, SpotValues) {
  const uint16_t firstMasks[] = {0x0, 0x109, 0x203, 0x30a, 0x406, 0x50f};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(isoEdgeTable[c], firstMasks[c]) << c;
  EXPECT_EQ(row(0), std::vector<int>{});
  EXPECT_EQ(row(1), (std::vector<int>{0, 8, 3}));
  EXPECT_EQ(row(3), (std::vector<int>{1, 8, 3, 9, 8, 1}));
  // The complement of case 1 crosses the same edges, with the winding reversed.
  EXPECT_EQ(row(254), (std::vector<int>{0, 3, 8}));
  EXPECT_EQ(row(255), std::vector<int>{});
}

TEST(IsoTables, EdgeMasksJoinCornersOnBothSides) {
  for (int c = 0; c < 256; ++c) {
    uint16_t mask = 0;
    for (int e = 0; e < 12; ++e)
      if (below(c, isoCellEdgeTable[e].fromCorner) != below(c, isoCellEdgeTable[e].toCorner)) mask |= uint16_t(1u << e);
    EXPECT_EQ(isoEdgeTable[c], mask) << c;
  }
}

TEST(IsoTables, TrianglesLieOnCrossedEdgesAndFaceTheBelowCorners) {
  int triangles = 0;
  for (int c = 0; c < 256; ++c) {
    const std::vector<int> numbers = row(c);
    // This has to stop the test: the loop below reads three numbers at a time and would run past
    // the end of a partial triangle.
    ASSERT_EQ(numbers.size() % 3, 0u) << c;
    ASSERT_LE(numbers.size(), 15u) << c;
    for (size_t t = 0; t < numbers.size(); t += 3, ++triangles) {
      for (size_t n = t; n < t + 3; ++n) EXPECT_TRUE(isoEdgeTable[c] >> numbers[n] & 1) << c << " edge " << numbers[n];
      Point a = midpoint(numbers[t]), b = midpoint(numbers[t + 1]), d = midpoint(numbers[t + 2]);
      Point centre{(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3, (a.z + b.z + d.z) / 3};
      // A negative product means the winding's normal points to the below side. Being strict, it
      // also rejects a triangle of no area.
      EXPECT_LT(dotOf(crossOf(b - a, d - a), towardAbove(c, centre)), 0.0) << c << " triangle " << t / 3;
    }
  }
  // The total catches a missing triangle, which the checks on each present triangle cannot see.
  EXPECT_EQ(triangles, 820);
}

// Every crossed edge of a case is a corner of some triangle.
TEST(IsoTables, EveryCrossedEdgeCarriesTheSurface) {
  for (int c = 1; c < 255; ++c) {
    uint16_t used = 0;
    for (int n : row(c)) used |= uint16_t(1u << n);
    EXPECT_EQ(used, isoEdgeTable[c]) << c;
  }
}

TEST(IsoTables, CellEdgesJoinNeighbourCornersAlongTheirAxis) {
  for (int e = 0; e < 12; ++e) {
    const IsoCellEdge& edge = isoCellEdgeTable[e];
    Point step = corner(edge.toCorner) - corner(edge.fromCorner);
    Point axis = edge.axis == IsoAxis::X ? Point{1, 0, 0} : edge.axis == IsoAxis::Y ? Point{0, 1, 0} : Point{0, 0, 1};
    // Together the two products force the step to be exactly +axis: (1, 1, 0) passes the first for
    // X but has squared length 2.
    EXPECT_EQ(dotOf(step, axis), 1.0) << e;
    EXPECT_EQ(dotOf(step, step), 1.0) << e;
    Point from = corner(edge.fromCorner);
    EXPECT_EQ(from.x, edge.dx) << e;
    EXPECT_EQ(from.y, edge.dy) << e;
    EXPECT_EQ(from.z, edge.dz) << e;
  }
}
