#pragma once
// The marching-cubes tables of the isosurface lattice.
//
// Cell corners 0 to 7 sit at the offsets (0,0,0), (1,0,0), (1,1,0), (0,1,0),
// (0,0,1), (1,0,1), (1,1,1), (0,1,1) from the cell's lowest point; cell edges
// 0 to 11 join the corner pairs of isoCellEdgeTable. A cell's case has bit n
// set when corner n's field value is below the isolevel.
//
// isoEdgeTable[case]: bit n set when cell edge n is crossed by the surface.
// isoTriangleTable[case]: up to five triangles of cell-edge numbers, ended by
// -1; with a row (a, b, c), (b - a) x (c - a) points toward the corners below
// the isolevel. 820 triangles over the 256 cases; both tables are written by
// scripts/make-iso-tables.py.
#include <cstdint>

extern const uint16_t isoEdgeTable[256];
extern const int8_t isoTriangleTable[256][16];

// The lattice axis a cell edge runs along.
enum class IsoAxis : uint8_t { X, Y, Z };

// One cell edge: its two corners and the offsets of its "from" corner, where
// the lattice edge along `axis` that it lies on starts.
struct IsoCellEdge {
  uint8_t fromCorner, toCorner;
  uint8_t dx, dy, dz;
  IsoAxis axis;
};

inline constexpr IsoCellEdge isoCellEdgeTable[12] = {
    {0, 1, 0, 0, 0, IsoAxis::X}, {1, 2, 1, 0, 0, IsoAxis::Y}, {3, 2, 0, 1, 0, IsoAxis::X},
    {0, 3, 0, 0, 0, IsoAxis::Y}, {4, 5, 0, 0, 1, IsoAxis::X}, {5, 6, 1, 0, 1, IsoAxis::Y},
    {7, 6, 0, 1, 1, IsoAxis::X}, {4, 7, 0, 0, 1, IsoAxis::Y}, {0, 4, 0, 0, 0, IsoAxis::Z},
    {1, 5, 1, 0, 0, IsoAxis::Z}, {2, 6, 1, 1, 0, IsoAxis::Z}, {3, 7, 0, 1, 0, IsoAxis::Z},
};

// Corner offsets (x, y, z) of corners 0 to 7.
inline constexpr uint8_t isoCornerOffsets[8][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
};
