#pragma once
// An implicit surface: a Mesh whose vertices and triangles are rebuilt by
// every polygonisation from the field of its primitive list, sampled on a
// cubic lattice centred on the origin (engine3d/isosurfaces/IsoLattice.h) and turned into
// triangles by marching cubes with surface tracking: only cells connected to
// a seed cell through face-adjacent crossed cells are visited.
//
// The Mesh part holds 4096 vertex and 8192 polygon slots and no edges; the
// counts are those of the last polygonisation. BuildIsosurface writes the
// primitive list, the isolevel and the material (setMaterial) before it calls
// polygonize; the scene renderers then draw it as any other Mesh.
//
// Capacities: a polygonisation that needs more slots than the arrays hold
// stops at the first cell whose vertices or triangles do not fit, before
// writing any of them (every written polygon points to written vertices),
// and logs that once per isosurface. The flood fill keeps its own stack,
// sized with the lattice, so its depth never depends on the call stack.
#include <cstdint>
#include <memory>
#include <string>

#include "core/HeldResource.h"
#include "engine3d/isosurfaces/IsoLattice.h"
#include "engine3d/isosurfaces/IsoPrimitives.h"
#include "engine3d/objects/Mesh.h"

class Material;

class Isosurface : public Mesh {
 public:
  static constexpr int kVertexSlots = 4096;
  static constexpr int kPolygonSlots = 8192;
  static constexpr int kMaxPrimitives = 32;

  // `gridSize` cells of `cellSize` along each axis; the grid size within 1 to
  // 128 (else `error`, see IsoLattice).
  Isosurface(int gridSize, float cellSize);
  ~Isosurface() override;

  // Rebuilds vertices and polygons from the primitive list, the isolevel and
  // the material; returns the new frame stamp.
  int polygonize();
  // Visits cell `cellIndex`: stamps it, evaluates its corners and, when the
  // surface crosses it and its vertices and triangles fit, writes them; true
  // when they were written.
  bool polygonizeCell(int cellIndex);
  // Visits the surface from cell (i, j, k) outward, depth first through the
  // neighbours +x, -x, +y, -y, +z, -z.
  void floodFill(int i, int j, int k);
  // The surface vertex on a crossed lattice edge for the current frame.
  MeshVertex* edgeVertex(IsoLatticeEdge& edge);

  // The material every polygon gets, held by a counted reference to the
  // resource `name` so it cannot be destroyed while polygons point to it.
  // Holding the one already held changes nothing.
  void setMaterial(const std::string& name, Material& found);

  const IsoLattice& lattice() const { return lattice_; }
  // True when the last polygonisation stopped at the capacities.
  bool cutAtCapacity() const { return cut_; }

  int primitiveCount = 0;
  IsoPrimitive* primitives[kMaxPrimitives] = {};  // not owned
  Material* material = nullptr;
  float isolevel = 1.0f;
  uint32_t surfaceStamp = 1;  // the frame stamp of the lattice records; never 0

 private:
  struct FillEntry {
    int32_t i, j, k;
    int32_t nextDirection;  // 0 to 6: +x, -x, +y, -y, +z, -z, done
  };
  // Runs the flood from the crossed cell (i, j, k), which is already visited.
  void spreadFrom(int i, int j, int k);
  // polygonizeCell for the cell (i, j, k) of that index.
  bool visitCell(int i, int j, int k, int cellIndex);
  void noteCut();

  IsoLattice lattice_;
  std::unique_ptr<FillEntry[]> fillStack_;
  int fillStackSize_;
  bool cut_ = false;
  bool cutLogged_ = false;
  HeldResource<Material> heldMaterial_;
};
