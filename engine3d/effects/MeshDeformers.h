#pragma once
// The deformers that rewrite a target Mesh's positions from other meshes at
// every execution and then recompute its normals: MeshMorpher (between key
// meshes), MeshBlobbyfier (a radial wobble of a source) and MeshSpherifier
// (a source pushed out of moving spheres). Only positions and normals of the
// target change. Every loop runs over the smallest vertex count of the meshes
// it reads and writes, so meshes of other sizes never make it leave an array;
// a longer target keeps its extra vertices. Nothing allocates while running.
#include <array>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/Vector3.h"

// The keys of one morph: up to 8 used of 16 slots.
struct MeshMorpherKeys {
  static constexpr int kSlots = 16;
  std::array<const Mesh*, kSlots> keys{};
  int count = 0;

  // With f below count - 1: key k = trunc(f) and key k + 1 blended by
  // f - k into the target, then its normals. Otherwise nothing is written.
  void morph(Mesh& target, float factor) const;
};

class MeshMorpher final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "modify a targeted mesh with compatible topology";
  static constexpr int kMaxSteps = 8;

  MeshMorpher();
  // Fetches the target, the factor, the step count n and the keys step1 to
  // step<n> (an unset one reached by n gives the Repository's not-found text).
  void execute(float time) override;

 private:
  SymbolParameter<Mesh>& mesh_;
  MoverParameter<float>& morphingFactor_;
  MoverParameter<int>& nbrSteps_;
  std::array<SymbolParameter<Mesh>*, kMaxSteps> steps_{};
  MeshMorpherKeys keys_;
};

struct MeshBlobbyfierState {
  const Mesh* source = nullptr;
  float amplitude = 0.0f;
  float base = 0.0f;
  float frequency = 0.0f;

  // q = p / base, then (amplitude * s3 + base) * q with
  // s1 = sin(sin(t * frequency) * q.x), s2 = sin(0.5 * sin(t) + q.y + q.z),
  // s3 = sin(s1 * s2 * q.z). With base 0 (or so small that q is no longer
  // finite) a vertex takes its source position unchanged.
  void deform(Mesh& target, float time) const;
};

class MeshBlobbyfier final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "modify a targeted mesh";

  MeshBlobbyfier();
  void execute(float time) override;

 private:
  SymbolParameter<Mesh>& mesh_;
  SymbolParameter<Mesh>& source_;
  MoverParameter<float>& base_;
  MoverParameter<float>& frequency_;
  MoverParameter<float>& amplitude_;
  MeshBlobbyfierState state_;
};

struct SpherifierSphere {
  float radius = 0.0f;
  Vector3 centre;
};

struct MeshSpherifierState {
  static constexpr int kMaxSpheres = 8;
  const Mesh* source = nullptr;
  std::array<SpherifierSphere, kMaxSpheres> spheres{};
  int count = 0;

  // Sphere i: radius rb + i * rv, centre 30 * (sin(2i + 0.2t), sin(2i + 1 +
  // 0.5t), sin(2i + 2 + 0.2t)); the count is held to the 8 slots.
  void placeSpheres(int count, float radiusBase, float radiusVariance, float time);
  // A source vertex inside spheres moves onto the surface of the one it lies
  // deepest in (ties to the lower index); one at that sphere's centre, and
  // every vertex outside all spheres, keeps its source position.
  void deform(Mesh& target) const;
};

class MeshSpherifier final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "modify a targeted mesh";

  MeshSpherifier();
  void execute(float time) override;

 private:
  SymbolParameter<Mesh>& mesh_;
  SymbolParameter<Mesh>& source_;
  MoverParameter<int>& nbrBalls_;
  MoverParameter<float>& radiusBase_;
  MoverParameter<float>& radiusVariance_;
  MeshSpherifierState state_;
};
