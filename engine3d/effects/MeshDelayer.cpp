/*
 * A mesh follows two movers with a lag that grows from sector to sector. Setup sorts the source's
 * vertices into slots once, by squared distance from the origin. Each execution then samples the
 * movers once per sector into two tables, and deform only looks up each vertex's slot in them. The
 * delay has to be set before the tables are filled, and both tables before deform runs.
 */
#include "engine3d/effects/MeshDelayer.h"

#include <algorithm>

#include "engine3d/effects/MeshEffectCommon.h"
#include "engine3d/objects/Mesh.h"

// Only a reference to the source is kept, so the mesh must outlive this record. MeshDelayer
// ensures this by holding the mesh in heldSource_.
MeshDelayerRings::MeshDelayerRings(const Mesh& source)
    : source_(source), slots_(static_cast<size_t>(std::max(source.nbrVerts, 0)), 0) {}

void MeshDelayerRings::assignSectors(int sectorCount, float radius) {
  const int n = std::clamp(sectorCount, 1, kMaxSectors);
  sectorCount_ = n;
  // Radius 30 with 6 sectors gives a step of 5 and the bounds 0, 25, 100, 225, 400 and 625,
  // followed by the outermost one.
  const float step = radius / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float reach = static_cast<float>(i) * step;
    bounds_[static_cast<size_t>(i)] = reach * reach;
  }
  bounds_[static_cast<size_t>(n)] = kOutermostBound;
  const int vertices = sharedVertexCount({source_.nbrVerts, static_cast<int>(slots_.size())});
  for (int v = 0; v < vertices; ++v) {
    const Vector3& p = source_.verts[v].position;
    const float d2 = p.x * p.x + p.y * p.y + p.z * p.z;
    int slot = n - 1;
    for (int j = 0; j < n; ++j) {
      const float lower = bounds_[static_cast<size_t>(j)], upper = bounds_[static_cast<size_t>(j) + 1];
      if (lower <= d2 && d2 < upper) {
        // The comparison is between squared distances, so the switch lies beyond the middle of a
        // ring. Between 25 and 100, a d2 of 60 takes slot j and 70 takes j + 1; the change comes
        // at 62.5, a distance of about 7.9 and not 7.5.
        slot = d2 - lower < upper - d2 ? j : j + 1;
        break;
      }
    }
    slots_[static_cast<size_t>(v)] = static_cast<uint8_t>(std::min(slot, n - 1));
  }
}

void MeshDelayerRings::updateRotations(Mover<Vector3>& rotation, float time) {
  // Both updates step tau in the same way, so slot k's rotation and position belong to the same
  // moment. With time 100 and delay 10 the sectors read 100, 90, 80 and so on.
  float tau = time;
  for (int k = 0; k < sectorCount_; ++k) {
    rotations_[static_cast<size_t>(k)] = Matrix3::fromEuler(limitedMoverValue(rotation, tau));
    tau -= delay;
  }
}

void MeshDelayerRings::updateTranslations(Mover<Vector3>& position, float time) {
  float tau = time;
  for (int k = 0; k < sectorCount_; ++k) {
    positions_[static_cast<size_t>(k)] = limitedMoverValue(position, tau);
    tau -= delay;
  }
}

void MeshDelayerRings::deform(Mesh& target) const {
  const int vertices = sharedVertexCount({source_.nbrVerts, target.nbrVerts, static_cast<int>(slots_.size())});
  for (int v = 0; v < vertices; ++v) {
    const size_t slot = slots_[static_cast<size_t>(v)];
    // The rotation turns the vertex about the mesh origin, so it must come before the
    // displacement; the other order would swing the displacement round as well.
    target.verts[v].position = rotations_[slot].transform(source_.verts[v].position) + positions_[slot];
  }
  refreshNormals(target);
}

MeshDelayer::MeshDelayer()
    : mesh_(declare("mesh", meshSymbol())),
      source_(declare("source", meshSymbol())),
      nbrSectors_(declare("nbr_sectors", rangedValue(6, 1, 9999))),
      radius_(declare("radius", rangedValue(30.0f, 0.0f, 9999.0f))),
      delay_(declare("delay", std::make_unique<MoverParameter<float>>(10.0f))),
      rotationMover_(declare("rotation_mover", std::make_unique<SymbolParameter<Mover<Vector3>>>("default_symbol"))),
      positionMover_(declare("position_mover", std::make_unique<SymbolParameter<Mover<Vector3>>>("default_symbol"))) {
  source_.initializer = true;
  nbrSectors_.initializer = true;
  radius_.initializer = true;
}

MeshDelayer::~MeshDelayer() = default;

void MeshDelayer::setUpAfterBlock() {
  // The reference is taken first because the record built below refers to the held mesh.
  heldSource_.hold(source_.symbol());
  const int sectors = nbrSectors_.get(0.0f);
  const float radius = radius_.get(0.0f);
  rings_ = std::make_unique<MeshDelayerRings>(*heldSource_.get());
  rings_->assignSectors(sectors, radius);
}

void MeshDelayer::execute(float time) {
  if (!rings_) return;  // only the manual's temporary instance has none
  Mesh& target = mesh_.get();
  Mover<Vector3>& rotation = rotationMover_.get();
  Mover<Vector3>& position = positionMover_.get();
  rings_->delay = delay_.get(time);
  rings_->updateRotations(rotation, time);
  rings_->updateTranslations(position, time);
  rings_->deform(target);
}
