#pragma once
// The isosurface script types:
//   Isosurface        "create Isosurface <name> = <grid_size> <cell_size>":
//                     the surface object and its lattice (engine3d/isosurfaces/Isosurface.h).
//   BuildIsosurface   moves up to 16 balls, 8 rounded cubes and 8 tori along
//                     their orbits and polygonizes the isosurface with them.
//   EnvmapIsosurface  environment-map coordinates for the current vertices.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "engine3d/isosurfaces/Isosurface.h"

// Places the primitives at time t (placeOnOrbits), hands them to the
// isosurface with the isolevel and the material, and polygonizes it. Cube i
// follows the path of ball i, torus i the path nc + i; the strengths are
// rewritten at every execution.
class BuildIsosurface final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "create the underlying mesh of an implicit surface";

  BuildIsosurface();
  void execute(float value) override;

 private:
  SymbolParameter<Isosurface>& isosurface_;
  MoverParameter<float>& isolevel_;
  SymbolParameter<Material>& material_;
  MoverParameter<int>& balls_;
  MoverParameter<int>& cubes_;
  MoverParameter<int>& tori_;
};

// u, v (or with modify_lightmap_ij i, j) of the isosurface's current vertices
// from their normals turned by the rotation's Euler angles.
class EnvmapIsosurface final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "modify the uv texture vertex mapping";

  EnvmapIsosurface();
  void execute(float value) override;

 private:
  SymbolParameter<Isosurface>& isosurface_;
  MoverParameter<Vector3>& rotation_;
  BooleanParameter& lightmap_;
};

// What BuildIsosurface does with the counts (each within its array's size)
// before it polygonizes: points the surface's primitive list at balls 0 to
// balls - 1, then the cubes, then the tori of the shared arrays, and places
// them at time t on their orbits with their strengths and shapes.
void placeOnOrbits(Isosurface& surface, int balls, int cubes, int tori, float t);

// The rows Isosurface, BuildIsosurface and EnvmapIsosurface.
std::span<const ResourceTypeEntry> isosurfaceResourceTypes();
