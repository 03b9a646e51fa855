#pragma once
// The effects that rewrite drawing attributes of a Mesh in place, once per
// execution: SetMeshColor (polygon colours, or the vertex colour attributes),
// SetMeshVerticesIntensity (vertex intensities), MeshTextureScrolling (shifts
// the map coordinates of the polygons of one Material) and EnvmapMesh
// (environment-map coordinates from the vertex normals). None allocates
// while it runs; a mesh with empty arrays is left as it is.
#include <cstdint>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"

class SetMeshColor final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "set vertices or polygons color";

  SetMeshColor();
  // Each component becomes a byte (held to 0..255, truncated); polygons get
  // 0x00RRGGBB, or with affect_vertices every vertex gets u, v, j = r, g, b.
  void execute(float time) override;

 private:
  SymbolParameter<Mesh>& mesh_;
  MoverParameter<Vector3>& color_;
  BooleanParameter& affectVertices_;
};

class SetMeshVerticesIntensity final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "set vertices intensity";

  SetMeshVerticesIntensity();
  void execute(float time) override;

 private:
  SymbolParameter<Mesh>& mesh_;
  MoverParameter<int>& intensity_;
};

class MeshTextureScrolling final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "modify the uv map of the polygons wich use a given Material";

  MeshTextureScrolling();
  // Adds the signed fractional parts of the offsets to u, v (or i, j) of
  // every corner of the polygons that use `material`, each vertex once per
  // execution (marked with a fresh frame stamp). The shifts add up over
  // executions, so the speed follows the frame rate.
  void execute(float time) override;

 private:
  SymbolParameter<Mesh>& mesh_;
  SymbolParameter<Mesh>& source_;
  SymbolParameter<Material>& material_;
  MoverParameter<float>& offsetU_;
  MoverParameter<float>& offsetV_;
  BooleanParameter& modifyLightmap_;
};

class EnvmapMesh final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "modify the uv texture vertex mapping";

  EnvmapMesh();
  // The rotation's components are Euler angles in radians, taken as they come.
  void execute(float time) override;

 private:
  SymbolParameter<Mesh>& mesh_;
  MoverParameter<Vector3>& rotation_;
  BooleanParameter& modifyLightmap_;
};

// The byte of one colour component: above 255 gives 255, below 0 (and NaN)
// gives 0, anything else is truncated toward zero.
uint32_t colorComponentByte(float component);
