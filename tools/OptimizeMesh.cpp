/*
 * Shrinks a mesh in two in-place passes whose order matters. Welding comes first because merging
 * recognises a shared side by equal vertex pointers, which separate copies of a vertex would not
 * have. Both passes write at an index that never overtakes the one they read, so they compact
 * their array without a second one and finish by lowering its count. A hash grid finds the weld
 * candidates, and a remap table carries old vertex indices over to polygons and edges.
 */
#include "tools/OptimizeMesh.h"

#include <memory>
#include <ostream>
#include <vector>

#include "core/FloatConversion.h"
#include "core/LogStream.h"

namespace {
void logCounts(const char* when, const Mesh& mesh) {
  logStream() << when << ": nbrVerts = " << mesh.nbrVerts << ", nbrPolys = " << mesh.nbrPolys << std::endl;
}

// A hash grid over the kept vertices. Cells are 0.004 wide, more than twice
// the tolerance, so a vertex within it of a kept one lies in the same or a
// neighbouring cell on each axis (cell numbers saturate far out, which keeps
// neighbours neighbours). Collisions only cost tests.
class WeldGrid {
 public:
  explicit WeldGrid(int32_t vertexCount) : next_(static_cast<size_t>(vertexCount), -1) {
    // A power of two lets a mask pick the bucket: 3000 vertices ask for 6000 and get 8192.
    size_t buckets = 1024;
    while (buckets < 2 * static_cast<size_t>(vertexCount)) buckets *= 2;
    heads_.assign(buckets, -1);
    mask_ = static_cast<uint32_t>(buckets - 1);
  }

  // The lowest kept index whose vertex matches `vertex`, or -1.
  int32_t findKept(const MeshVertex* verts, const MeshVertex& vertex) const {
    // Chains run newest first and 27 cells are visited, so the first hit need not be the lowest
    // index and the search goes on to the end.
    int32_t best = -1;
    const Cell c = cellOf(vertex.position);
    // Offsets -1, 0 and 1 in wrapping unsigned arithmetic: ++ takes -1u to 0, and adding -1u steps
    // one cell down.
    for (uint32_t dx = -1u; dx != 2u; ++dx)
      for (uint32_t dy = -1u; dy != 2u; ++dy)
        for (uint32_t dz = -1u; dz != 2u; ++dz)
          for (int32_t k = heads_[bucket(c.x + dx, c.y + dy, c.z + dz)]; k >= 0; k = next_[static_cast<size_t>(k)])
            if ((best < 0 || k < best) && weldMatch(verts[k], vertex)) best = k;
    return best;
  }

  void insert(int32_t kept, const MeshVertex& vertex) {
    const Cell c = cellOf(vertex.position);
    int32_t& head = heads_[bucket(c.x, c.y, c.z)];
    next_[static_cast<size_t>(kept)] = head;
    head = kept;
  }

 private:
  struct Cell {
    uint32_t x, y, z;
  };
  // 0.0039 falls in cell 0 (0.975) and 0.0041 in cell 1 (1.025), though only 0.0002 apart; hence
  // the neighbour search.
  static constexpr double kCellsPerUnit = 250.0;

  static Cell cellOf(const Vector3& p) {
    return {static_cast<uint32_t>(floorToInt(p.x * kCellsPerUnit)), static_cast<uint32_t>(floorToInt(p.y * kCellsPerUnit)),
            static_cast<uint32_t>(floorToInt(p.z * kCellsPerUnit))};
  }
  size_t bucket(uint32_t x, uint32_t y, uint32_t z) const {
    return ((x * 73856093u) ^ (y * 19349663u) ^ (z * 83492791u)) & mask_;
  }

  std::vector<int32_t> heads_;
  std::vector<int32_t> next_;
  uint32_t mask_ = 0;
};

// Corner slot `slot` of a triangle, where slot 3 is the repeat of slot 0.
MeshVertex* triangleCorner(const MeshPolygon& t, int slot) { return t.vertices[slot % 3]; }

struct XGradients {
  float u, v, z;
};

// Solves for the change per unit x from the two sides that meet at C. With x, y of A (2,0), B
// (0,1), C (0,0) and u of 1, 0, 0, d is 2 and u changes by 0.5.
XGradients xGradients(const MeshPolygon& t) {
  const MeshVertex& A = *t.vertices[0];
  const MeshVertex& B = *t.vertices[1];
  const MeshVertex& C = *t.vertices[2];
  const float by = B.position.y - C.position.y;
  const float ay = A.position.y - C.position.y;
  const float d = (A.position.x - C.position.x) * by - (B.position.x - C.position.x) * ay;
  const float r = 1.0f / d;
  auto rate = [&](float a, float b, float c) {
    const float wa = a - c;
    const float wb = b - c;
    return (wa * by - wb * ay) * r;
  };
  return {rate(A.u, B.u, C.u), rate(A.v, B.v, C.v), rate(A.position.z, B.position.z, C.position.z)};
}
}  // namespace

bool weldMatch(const MeshVertex& kept, const MeshVertex& vertex) {
  return withinTolerance(kept.position.x, vertex.position.x) && withinTolerance(kept.position.y, vertex.position.y) &&
         withinTolerance(kept.position.z, vertex.position.z) && withinTolerance(kept.u, vertex.u) &&
         withinTolerance(kept.v, vertex.v);
}

void replaceVertexReferences(Mesh& mesh, std::span<const int32_t> remap) {
  MeshVertex* const verts = mesh.verts;
  const int32_t count = static_cast<int32_t>(remap.size());
  auto replace = [&](MeshVertex*& corner) {
    // The table has no entry for such a pointer.
    if (corner < verts || corner >= verts + count) return;
    corner = verts + remap[static_cast<size_t>(corner - verts)];
  };
  for (int32_t p = 0; p < mesh.nbrPolys; ++p) {
    MeshPolygon& polygon = mesh.polys[p];
    // The clamp keeps a bad count from driving the loop or the closing slot past the corner limit.
    const int32_t corners = polygon.count < 0 ? 0 : polygon.count > kMaxPolygonCorners ? kMaxPolygonCorners : polygon.count;
    for (int32_t k = 0; k < corners; ++k) replace(polygon.vertices[k]);
    if (corners > 0) polygon.vertices[corners] = polygon.vertices[0];
  }
  for (int32_t e = 0; e < mesh.nbrEdges; ++e) {
    replace(mesh.edges[e].v1);
    replace(mesh.edges[e].v2);
  }
}

void weldVertices(Mesh& mesh) {
  if (mesh.nbrVerts <= 0) return;
  std::vector<int32_t> remap(static_cast<size_t>(mesh.nbrVerts));
  WeldGrid grid(mesh.nbrVerts);
  int32_t kept = 0;
  for (int32_t s = 0; s < mesh.nbrVerts; ++s) {
    const int32_t match = grid.findKept(mesh.verts, mesh.verts[s]);
    if (match >= 0) {
      remap[static_cast<size_t>(s)] = match;
      continue;
    }
    // Slots below s are done with, so the vertex can move down at once.
    if (kept != s) mesh.verts[kept] = mesh.verts[s];
    remap[static_cast<size_t>(s)] = kept;
    // Inserted under its new slot, because findKept reads positions back through that index.
    grid.insert(kept, mesh.verts[kept]);
    ++kept;
  }
  replaceVertexReferences(mesh, remap);
  mesh.nbrVerts = kept;
}

// Triangles with a common side already agree along it, so where that side is not parallel to x,
// equal x rates make the y rates agree too.
bool sameXGradients(const MeshPolygon& p, const MeshPolygon& q) {
  const XGradients gp = xGradients(p);
  const XGradients gq = xGradients(q);
  return withinTolerance(gq.u, gp.u) && withinTolerance(gq.v, gp.v) && withinTolerance(gq.z, gp.z);
}

// Leaves a and b untouched when it returns false.
bool canMergeTriangles(const MeshPolygon& p, const MeshPolygon& q, int& a, int& b) {
  if (p.count != 3 || q.count != 3) return false;
  if (!withinTolerance(q.normal.x, p.normal.x) || !withinTolerance(q.normal.y, p.normal.y) ||
      !withinTolerance(q.normal.z, p.normal.z))
    return false;
  if (p.material != q.material) return false;
  int pairs = 0;
  int k0 = 0, m0 = 0, k1 = 0, m1 = 0;
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 3; ++m)
      if (p.vertices[k] == q.vertices[m]) {
        if (pairs == 0) k0 = k, m0 = m;
        else k1 = k, m1 = m;
        ++pairs;
      }
  // Two pairs on two distinct corners of each: a triangle that names one
  // vertex twice shares no side that a quad could be made of.
  if (pairs != 2 || k0 == k1 || m0 == m1) return false;
  if (!sameXGradients(p, q)) return false;
  // Corner numbers add up to 3, so shared corners 0 and 2 leave 1.
  a = 3 - k0 - k1;
  b = 3 - m0 - m1;
  return true;
}

// Only direct neighbours are tried, and a new quad is not offered to the next triangle.
void mergeQuads(Mesh& mesh) {
  int32_t out = 0;
  int32_t i = 0;
  int a = 0, b = 0;
  while (i < mesh.nbrPolys) {
    if (i < mesh.nbrPolys - 1 && canMergeTriangles(mesh.polys[i], mesh.polys[i + 1], a, b)) {
      const MeshPolygon& p = mesh.polys[i];
      const MeshPolygon& q = mesh.polys[i + 1];
      // Built aside because out can equal i, where writing directly would overwrite p while it is
      // still read.
      MeshPolygon quad;
      quad.material = p.material;
      quad.color = p.color;
      quad.normal = p.normal;
      quad.count = 4;
      // Each apex is followed by the next corner of its own triangle. For p = (0,1,2) and q =
      // (2,1,3), a is 0 and b is 2, giving 0, 1, 3, 2 around the outline.
      quad.vertices[0] = triangleCorner(p, a);
      quad.vertices[1] = triangleCorner(p, a + 1);
      quad.vertices[2] = triangleCorner(q, b);
      quad.vertices[3] = triangleCorner(q, b + 1);
      quad.vertices[4] = quad.vertices[0];
      mesh.polys[out] = quad;
      i += 2;
    } else {
      if (out != i) mesh.polys[out] = mesh.polys[i];
      ++i;
    }
    ++out;
  }
  mesh.nbrPolys = out;
}

OptimizeMesh::OptimizeMesh() : mesh_(declare("mesh", std::make_unique<SymbolParameter<Mesh>>("default_symbol"))) {}

void OptimizeMesh::execute(float) {
  Mesh& mesh = mesh_.get();
  logStream() << "optimizer stats :" << std::endl;
  logCounts("before", mesh);
  weldVertices(mesh);
  mergeQuads(mesh);
  logCounts("after", mesh);
}
