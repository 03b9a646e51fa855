/*
 * Rebuilds the mesh by walking from each primitive's seed cell along +x to the first crossed cell,
 * then flooding from there through face neighbours. visitCell does the work per cell: it samples
 * the corners, picks the marching-cubes case and appends triangles whose vertices come from
 * edgeVertex. Points, edges and cells carry surfaceStamp, so neighbouring cells share field values
 * and vertices and no cell is handled twice in a frame. Running out of slots sets cut_, which ends
 * both the walk and the flood.
 */
#include "engine3d/isosurfaces/Isosurface.h"

#include <algorithm>
#include <cmath>

#include "core/FloatConversion.h"
#include "core/LogStream.h"
#include "engine3d/isosurfaces/IsoTables.h"

namespace {
constexpr int kSteps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

bool inside(int64_t index, int n) { return index >= 0 && index < n; }

int triangleCount(int caseIndex) {
  int n = 0;
  while (n < 5 && isoTriangleTable[caseIndex][3 * n] >= 0) ++n;
  return n;
}
}  // namespace

// lattice_ is declared before fillStackSize_, so its cellCount is ready when the stack is sized. A
// grid of 10 needs at most 1000 entries; a grid of 128 is limited to 8192 by the polygon slots.
Isosurface::Isosurface(int gridSize, float cellSize)
    : Mesh(kVertexSlots, kPolygonSlots, 0),
      lattice_(gridSize, cellSize),
      // Every entry is a crossed cell that wrote at least one polygon.
      fillStackSize_(std::min(lattice_.cellCount, kPolygonSlots)) {
  fillStack_ = std::make_unique<FillEntry[]>(fillStackSize_);
  nbrVerts = 0;
  nbrPolys = 0;
}

Isosurface::~Isosurface() = default;

void Isosurface::setMaterial(const std::string& name, Material& found) {
  if (heldMaterial_.get() != &found) heldMaterial_.hold(name);
  material = &found;
}

int Isosurface::polygonize() {
  const float inverse = 1.0f / lattice_.cellSize;
  nbrVerts = 0;
  nbrPolys = 0;
  cut_ = false;
  for (int p = 0; p < primitiveCount && !cut_; ++p) {
    const Vector3 seed = primitives[p]->seedPoint();
    const float sx = seed.x * inverse, sy = seed.y * inverse, sz = seed.z * inverse;
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sz)) continue;
    // Lattice coordinates are centred on the origin, so half the grid is added: with 20 cells of
    // 0.25, a seed at x = 1.1 gives 4.4, then 4 + 10 = cell 14. The sum is 64-bit so that a far
    // seed cannot overflow before the range test.
    int64_t i = int64_t{truncToInt(sx)} + lattice_.nx / 2;
    const int64_t j = int64_t{truncToInt(sy)} + lattice_.ny / 2;
    const int64_t k = int64_t{truncToInt(sz)} + lattice_.nz / 2;
    if (!inside(i, lattice_.nx) || !inside(j, lattice_.ny) || !inside(k, lattice_.nz)) continue;
    for (; i < lattice_.nx; ++i) {
      const int cell = lattice_.cellIndex(int(i), int(j), int(k));
      if (lattice_.cells[cell].stamp == surfaceStamp) break;
      if (visitCell(int(i), int(j), int(k), cell)) {
        spreadFrom(int(i), int(j), int(k));
        break;
      }
      // visitCell returns false both for an uncrossed cell and for one that did not fit; only cut_
      // tells them apart.
      if (cut_) break;
    }
  }
  // Raising the stamp makes all lattice records stale at once. Zero is skipped on wrap-around
  // because untouched records carry it.
  if (++surfaceStamp == 0) surfaceStamp = 1;
  return static_cast<int>(surfaceStamp);
}

void Isosurface::floodFill(int i, int j, int k) {
  if (!inside(i, lattice_.nx) || !inside(j, lattice_.ny) || !inside(k, lattice_.nz)) return;
  const int cell = lattice_.cellIndex(i, j, k);
  if (lattice_.cells[cell].stamp == surfaceStamp || !visitCell(i, j, k, cell)) return;
  spreadFrom(i, j, k);
}

// Each entry remembers its next direction, so a cell resumes where it left off once the branch
// above it is popped, in the same order as a recursive fill. Uncrossed neighbours are stamped but
// not pushed, which keeps the flood on the surface.
void Isosurface::spreadFrom(int i, int j, int k) {
  int depth = 0;
  fillStack_[depth++] = {i, j, k, 0};
  while (depth > 0 && !cut_) {
    FillEntry& top = fillStack_[depth - 1];
    if (top.nextDirection == 6) {
      --depth;
      continue;
    }
    const int* step = kSteps[top.nextDirection++];
    const int ni = top.i + step[0], nj = top.j + step[1], nk = top.k + step[2];
    if (!inside(ni, lattice_.nx) || !inside(nj, lattice_.ny) || !inside(nk, lattice_.nz)) continue;
    const int cell = lattice_.cellIndex(ni, nj, nk);
    if (lattice_.cells[cell].stamp == surfaceStamp || !visitCell(ni, nj, nk, cell)) continue;
    if (depth == fillStackSize_) {  // cannot happen: each entry holds a written polygon
      noteCut();
      break;
    }
    fillStack_[depth++] = {ni, nj, nk, 0};
  }
}

void Isosurface::noteCut() {
  cut_ = true;
  if (cutLogged_) return;
  cutLogged_ = true;
  logStream() << "Isosurface::polygonize: the surface needs more than " << kVertexSlots << " vertices or "
              << kPolygonSlots << " polygons; it stops at the first cell that does not fit" << std::endl;
}

bool Isosurface::polygonizeCell(int cellIndex) {
  // Inverts cellIndex: in a grid of 4, index 27 gives i = 3, j = 6 % 4 = 2, k = 1. The index must
  // lie within the lattice.
  const int i = cellIndex % lattice_.nx, j = cellIndex / lattice_.nx % lattice_.ny, k = cellIndex / lattice_.nx / lattice_.ny;
  return visitCell(i, j, k, cellIndex);
}

bool Isosurface::visitCell(int i, int j, int k, int cellIndex) {
  lattice_.cells[cellIndex].stamp = surfaceStamp;
  int32_t corners[8];
  lattice_.cellCorners(i, j, k, corners);
  int caseIndex = 0;
  for (int n = 0; n < 8; ++n) {
    IsoLatticePoint& point = lattice_.points[corners[n]];
    if (point.stamp != surfaceStamp) {
      float value = 0.0f;
      for (int p = 0; p < primitiveCount; ++p) value += primitives[p]->value(point.position);
      point.value = value;
      point.stamp = surfaceStamp;
    }
    // A value equal to the isolevel counts as not below. If only corner 0 is below, the case is 1
    // and edges 0, 3 and 8, which meet there, are crossed.
    if (point.value < isolevel) caseIndex |= 1 << n;
  }
  if (caseIndex == 0 || caseIndex == 255) return false;

  const uint16_t crossed = isoEdgeTable[caseIndex];
  int32_t edges[12];
  lattice_.cellEdges(i, j, k, edges);
  // Vertices already made by neighbouring cells cost no slot, so only unstamped edges count. This
  // has to precede the edgeVertex calls, which stamp the edges and take slots.
  int newVertices = 0;
  for (int n = 0; n < 12; ++n)
    if ((crossed >> n & 1) && lattice_.edges[edges[n]].stamp != surfaceStamp) ++newVertices;
  const int triangles = triangleCount(caseIndex);
  if (nbrVerts + newVertices > allocatedVerts || nbrPolys + triangles > allocatedPolys) {
    noteCut();
    return false;
  }

  MeshVertex* vertex[12] = {};
  for (int n = 0; n < 12; ++n)
    if (crossed >> n & 1) vertex[n] = edgeVertex(lattice_.edges[edges[n]]);
  const int8_t* row = isoTriangleTable[caseIndex];
  for (int t = 0; t < triangles; ++t, row += 3) {
    MeshPolygon& polygon = polys[nbrPolys++];
    // The row is written backwards, so the winding faces the corners at or above the isolevel; the
    // fourth entry repeats the first to close the outline.
    polygon.vertices[0] = vertex[row[2]];
    polygon.vertices[1] = vertex[row[1]];
    polygon.vertices[2] = vertex[row[0]];
    polygon.vertices[3] = vertex[row[2]];
    polygon.count = 3;
    polygon.material = material;
    polygonNormal(polygon);
  }
  return true;
}

MeshVertex* Isosurface::edgeVertex(IsoLatticeEdge& edge) {
  if (edge.stamp == surfaceStamp) return &verts[edge.vertex];
  edge.stamp = surfaceStamp;
  edge.vertex = nbrVerts++;
  MeshVertex& vertex = verts[edge.vertex];
  const IsoLatticePoint& a = lattice_.points[edge.lower];
  const IsoLatticePoint& b = lattice_.points[edge.upper];
  // The ends lie on both sides, so the share lies within [0, 1]; held there
  // against rounding and a difference too small for its reciprocal.
  float share = (isolevel - a.value) * (1.0f / (b.value - a.value));
  // The negated test also catches NaN, which arises when zero is multiplied by an infinite
  // reciprocal. In the usual case, level 0.15 between 0.05 and 0.25 gives 0.1 * 5 = 0.5, the
  // midpoint.
  if (!(share >= 0.0f)) share = 0.0f;
  if (share > 1.0f) share = 1.0f;
  vertex.position = a.position + (b.position - a.position) * share;
  // Needs at least one primitive. With an empty list every corner value is 0, so visitCell finds
  // no crossed edge and does not get here.
  Vector3 g = primitives[0]->gradient(vertex.position);
  for (int p = 1; p < primitiveCount; ++p) g += primitives[p]->gradient(vertex.position);
  vertex.normal = unitOrZero(g);
  return &vertex;
}
