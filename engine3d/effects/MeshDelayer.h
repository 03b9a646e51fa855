#pragma once
// MeshDelayer: moves a mesh like rubber. The source is cut into spherical
// sectors around its origin when the effect is created; at every execution
// sector k is turned and moved by a rotation mover and a position mover as
// they were k * delay earlier, and the result goes into the target, whose
// normals are then recomputed.
//
// The source, nbr_sectors and radius are initializers: the sectors and the
// vertex-to-sector assignment are fixed at creation (MeshDelayerRings, built
// once after the creation block; the manual writer builds none). The source
// is held with a counted reference, so it cannot be destroyed under the
// effect. nbr_sectors is held to 31. Executions allocate nothing and run
// over the smallest of the target's, the source's and the record's vertex
// counts (OptimizeMesh may shorten the source later).
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/HeldResource.h"
#include "core/Modifier.h"
#include "core/Mover.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "engine3d/objects/Matrix3.h"

class MeshDelayerRings {
 public:
  static constexpr int kMaxSectors = 31;
  static constexpr float kOutermostBound = 999999.0f;

  // Sizes the assignment for the source's vertices (the only allocation).
  explicit MeshDelayerRings(const Mesh& source);

  // Bounds (i * radius / n)^2 for i < n and 999999 for n, n held to 1..31;
  // each vertex takes the bound nearest its squared distance. A vertex that
  // would take slot n (never filled) or none (at or past 999999, or NaN)
  // takes slot n - 1.
  void assignSectors(int sectorCount, float radius);
  // Slot k = the mover at t - k * delay (the time stepped by repeated
  // single-precision subtraction).
  void updateRotations(Mover<Vector3>& rotation, float time);
  void updateTranslations(Mover<Vector3>& position, float time);
  // Target position v = source position v times its slot's rotation, plus its
  // slot's displacement; then the target's normals.
  void deform(Mesh& target) const;

  int sectorCount() const { return sectorCount_; }
  int slotOf(int vertex) const { return slots_[static_cast<size_t>(vertex)]; }
  float bound(int i) const { return bounds_[static_cast<size_t>(i)]; }

  float delay = 0.0f;

 private:
  const Mesh& source_;
  std::vector<uint8_t> slots_;  // one per source vertex at creation
  int sectorCount_ = 1;
  std::array<float, kMaxSectors + 1> bounds_{};
  std::array<Matrix3, kMaxSectors + 1> rotations_{};
  std::array<Vector3, kMaxSectors + 1> positions_{};
};

class MeshDelayer final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "a rubber effect whose sectors follow a rotation Mover and a position Mover with a delay";

  MeshDelayer();
  ~MeshDelayer() override;
  // Builds the record from source, nbr_sectors and radius at time 0.
  void setUpAfterBlock();
  void execute(float time) override;

  // Null until setUpAfterBlock.
  const MeshDelayerRings* rings() const { return rings_.get(); }

 private:
  SymbolParameter<Mesh>& mesh_;
  SymbolParameter<Mesh>& source_;
  MoverParameter<int>& nbrSectors_;
  MoverParameter<float>& radius_;
  MoverParameter<float>& delay_;
  SymbolParameter<Mover<Vector3>>& rotationMover_;
  SymbolParameter<Mover<Vector3>>& positionMover_;
  HeldResource<Mesh> heldSource_;
  std::unique_ptr<MeshDelayerRings> rings_;
};
