#pragma once
// OptimizeMesh: rewrites a Mesh in place. Welding first shares the vertices
// whose position x, y, z and u, v are each within 0.001 of a vertex kept
// before them (inclusive, in double; NaN is never within), keeping the
// array's order of first appearance: the first of a group survives with its
// own normal and attributes. Merging then joins each pair of neighbouring
// triangles in the polygon array that share a side, a Material and (within
// 0.001) a normal and whose u, v and z change alike along x, into one quad.
// Counts are logged before and after; the time value is ignored.
//
// References to a dropped or moved vertex are replaced through one table, in
// every corner slot and both ends of every edge. Candidates for welding are
// found through a spatial grid; the result is the plain search's: the lowest
// kept vertex that matches.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/SymbolParameter.h"
#include "engine3d/objects/Mesh.h"

class OptimizeMesh final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "modify a Mesh by vertex sharing + triangles merging to quadrangles";

  OptimizeMesh();
  void execute(float value) override;

 private:
  SymbolParameter<Mesh>& mesh_;
};

inline constexpr double kWeldTolerance = 0.001;

// b - 0.001 <= a <= b + 0.001 in double; false when either is NaN.
inline bool withinTolerance(double a, double b) { return b - kWeldTolerance <= a && a <= b + kWeldTolerance; }
// Position x, y, z, u and v of `vertex` each within the tolerance of `kept`'s.
bool weldMatch(const MeshVertex& kept, const MeshVertex& vertex);

void weldVertices(Mesh& mesh);
// The reference step of welding, shared by every search: vertex s (by its
// index before welding) now lives in slot remap[s]; every corner slot and
// both ends of every edge are replaced through the table (slot `count` again
// repeats slot 0). Pointers outside the first remap.size() vertices are left.
void replaceVertexReferences(Mesh& mesh, std::span<const int32_t> remap);

void mergeQuads(Mesh& mesh);
// The merge test; on success `a` and `b` are the corner of p that q does not
// share and the corner of q that p does not share.
bool canMergeTriangles(const MeshPolygon& p, const MeshPolygon& q, int& a, int& b);
bool sameXGradients(const MeshPolygon& p, const MeshPolygon& q);
