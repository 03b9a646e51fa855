#pragma once
// The polygonal object of the 3D engine: one array of vertices, one of
// polygons and one of edges, owned by the mesh. Polygons and edges point into
// `verts` of the same mesh; a polygon points to its Material without owning it.
//
// Only the constructor allocates; every operation works in place over the
// first nbrVerts / nbrPolys / nbrEdges records. Each array's allocated size is
// kept beside its count: a reader may lower nbrEdges below what it allocated,
// and a derived surface moves its counts within its arrays, never past the
// allocated sizes. Polygons must hold 3 to 8 corners pointing into `verts`
// (the producers check that); a normal of length 0 (a degenerate polygon, a
// vertex no polygon uses) becomes (0, 0, 0).
#include <cstdint>

#include "core/LayerManager.h"
#include "engine3d/objects/Matrix3.h"
#include "engine3d/objects/MeshRecords.h"

class Mesh {
 public:
  // Allocates exactly that many records each (zeroed); a count of 0 leaves
  // its array null. A negative count, or memory that cannot be had, throws
  // `error` ("Mesh::Mesh: wrong count of vertices : -1", "Mesh::Mesh: out of
  // memory for 300000000 polygons"); records past the memory budget throw
  // its error before anything is allocated (BudgetedBytes).
  Mesh(int32_t nbrVerts, int32_t nbrPolys, int32_t nbrEdges);
  virtual ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  int32_t nbrVerts;
  int32_t nbrPolys;
  int32_t nbrEdges;
  MeshPolygon* polys = nullptr;
  MeshVertex* verts = nullptr;
  MeshEdge* edges = nullptr;
  // The sizes the arrays were allocated with; the counts never exceed them.
  int32_t allocatedVerts;
  int32_t allocatedPolys;
  int32_t allocatedEdges;
  BudgetedBytes records;  // the three arrays, counted in the memory budget

  // Every polygon's normal from its first three corners (polygonNormal).
  void computeFaceNormals();
  // Every vertex normal: the unweighted sum of the normals of the polygons
  // naming it (once per corner slot), made unit; one pass over the polygons.
  // The polygon normals must be current.
  void computeVertexNormals();
  // u, v of every vertex from its normal turned by m: ((a + 1) / 2, (b + 1) / 2).
  void envmapUV(const Matrix3& m);
  // The same into i and j.
  void envmapLightmapUV(const Matrix3& m);

  // Reverses the corner order (keeping the repeat of corner 0) and negates
  // the normal: (A, B, C, A) becomes (C, B, A, C).
  static void flipPolygon(MeshPolygon& polygon);
  // N = (A - B) x (A - C) for corners A, B, C, made unit.
  static void polygonNormal(MeshPolygon& polygon);
};

// n times 1 / its length, or (0, 0, 0) when the length is 0 or not finite.
Vector3 unitOrZero(const Vector3& n);
