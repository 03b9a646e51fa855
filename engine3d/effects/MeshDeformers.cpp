/*
 * These deformers compute each new vertex position from other meshes and not from the target's
 * previous state, so repeated executions add up no drift as long as the target is not also an
 * input. An execute first fetches its meshes and parameter values, puts them in the record its
 * effect keeps as a member, and lets that record write the positions. The records hold plain
 * values and pointers that are refreshed at each execution. The normals come last because they are
 * derived from the finished positions.
 */
#include "engine3d/effects/MeshDeformers.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine3d/effects/MeshEffectCommon.h"
#include "engine3d/objects/Mesh.h"

namespace {
float length(const Vector3& v) { return std::sqrt(v.squaredLength()); }
}  // namespace

void MeshMorpherKeys::morph(Mesh& target, float factor) const {
  // The negated comparison also turns away a NaN factor, and a count of 0 or 1 leaves no pair to
  // blend. With 3 keys a factor of 2 already stops here, so the target keeps its last written
  // shape and normals and does not jump to the third key.
  if (!(factor < static_cast<float>(count - 1))) return;
  const int k = static_cast<int>(factor);  // 0 <= factor < count - 1 <= 15 here
  // With 3 keys and factor 1.25, k is 1 and blend 0.25: a coordinate of 10 in keys[1] and 20 in
  // keys[2] gives 12.5.
  const float blend = factor - static_cast<float>(k);
  const Mesh& from = *keys[k];
  const Mesh& to = *keys[k + 1];
  const int vertices = sharedVertexCount({from.nbrVerts, to.nbrVerts, target.nbrVerts});
  for (int n = 0; n < vertices; ++n) {
    const Vector3& a = from.verts[n].position;
    target.verts[n].position = a + (to.verts[n].position - a) * blend;
  }
  refreshNormals(target);
}

MeshMorpher::MeshMorpher()
    : mesh_(declare("mesh", meshSymbol())),
      morphingFactor_(declare("morphing_factor", rangedValue(0.0f, 0.0f, 8.0f))),
      nbrSteps_(declare("nbr_steps", rangedValue(1, 1, kMaxSteps))) {
  morphingFactor_.setDescription("interpolant value between the first and the last mesh");
  nbrSteps_.setDescription("number of intermediate meshs forming the animation keyframes");
  // All eight keys are declared whatever nbr_steps says, because the step count can change with
  // time. The names count from 1 and the array from 0, so steps_[0] is "step1".
  for (int i = 0; i < kMaxSteps; ++i) steps_[i] = &declare("step" + std::to_string(i + 1), meshSymbol());
}

void MeshMorpher::execute(float time) {
  Mesh& target = mesh_.get();
  const float factor = morphingFactor_.get(time);
  // Held to the declared range even when the factor's default was not.
  const int steps = std::clamp(nbrSteps_.get(time), 1, kMaxSteps);
  // The count stays 0 while the pointers are replaced. If a key lookup throws, the record then
  // counts no keys instead of covering a mix of old and new ones.
  keys_.count = 0;
  for (int i = 0; i < steps; ++i) keys_.keys[i] = &steps_[i]->get();
  keys_.count = steps;
  keys_.morph(target, factor);
}

void MeshBlobbyfierState::deform(Mesh& target, float time) const {
  const int count = sharedVertexCount({source->nbrVerts, target.nbrVerts});
  const float inverseBase = 1.0f / base;
  // This also catches a base so small that its inverse overflows: 1e-39 would need 1e39, beyond
  // the float range.
  if (!std::isfinite(inverseBase)) {  // base 0: nothing to scale by
    for (int n = 0; n < count; ++n) target.verts[n].position = source->verts[n].position;
    return;
  }
  // Both terms depend on time alone, so they are computed once for the whole mesh. At time 0
  // wobble is 0, which makes s1 and s3 0 and gives back the source shape.
  const float wobble = std::sin(time * frequency);
  const float drift = 0.5f * std::sin(time);
  for (int n = 0; n < count; ++n) {
    const Vector3& p = source->verts[n].position;
    const Vector3 q = p * inverseBase;
    // Testing the squared length is stricter than testing q itself. With base 1e-30 and p.x = 100,
    // q.x is 1e32, still a finite float, but its square is not, and the vertex keeps its source
    // position.
    if (!std::isfinite(q.squaredLength())) {  // a tiny base over a far vertex
      target.verts[n].position = p;
      continue;
    }
    const float s1 = std::sin(wobble * q.x);
    const float s2 = std::sin(drift + q.y + q.z);
    const float s3 = std::sin(s1 * s2 * q.z);
    // Since q * base is p again, amplitude * s3 is the radial change. For base 50, amplitude 20,
    // s3 0.5 and p.x = 100, q.x is 2 and the result 2 * (10 + 50) = 120.
    target.verts[n].position = q * (amplitude * s3 + base);
  }
}

MeshBlobbyfier::MeshBlobbyfier()
    : mesh_(declare("mesh", meshSymbol())),
      source_(declare("source", meshSymbol())),
      base_(declare("base", rangedValue(0.0f, -9999.0f, 9999.0f))),
      frequency_(declare("frequency", rangedValue(1.0f, -9999.0f, 9999.0f))),
      amplitude_(declare("amplitude", rangedValue(20.0f, -9999.0f, 9999.0f))) {}

void MeshBlobbyfier::execute(float time) {
  Mesh& target = mesh_.get();
  state_.source = &source_.get();
  state_.base = base_.get(time);
  state_.frequency = frequency_.get(time);
  state_.amplitude = amplitude_.get(time);
  state_.deform(target, time);
  // Unlike MeshMorpherKeys::morph, deform leaves the normals alone, so they have to be refreshed
  // here after it.
  refreshNormals(target);
}

void MeshSpherifierState::placeSpheres(int wanted, float radiusBase, float radiusVariance, float time) {
  count = std::clamp(wanted, 0, kMaxSpheres);
  for (int i = 0; i < count; ++i) {
    // The phase sets neighbouring spheres 2 radians apart on the same paths. At time 0 sphere 1
    // has its centre near (27.3, 4.2, -22.7), and no centre coordinate ever leaves -30 to 30.
    const float phase = 2.0f * static_cast<float>(i);
    spheres[i].radius = radiusBase + static_cast<float>(i) * radiusVariance;
    spheres[i].centre = Vector3(std::sin(phase + 0.2f * time), std::sin(phase + 1.0f + 0.5f * time),
                                std::sin(phase + 2.0f + 0.2f * time)) *
                        30.0f;
  }
}

void MeshSpherifierState::deform(Mesh& target) const {
  const int vertices = sharedVertexCount({source->nbrVerts, target.nbrVerts});
  std::array<float, kMaxSpheres> reachSquared{};
  // Squared bounds let the loop turn away distant vertices without a square root. Radius 30 gives
  // about 900.9 instead of 900; a bound below the exact square would lose vertices just inside the
  // surface.
  for (int j = 0; j < count; ++j) reachSquared[j] = spheres[j].radius * spheres[j].radius * 1.001f + 1e-6f;
  for (int n = 0; n < vertices; ++n) {
    Vector3 p = source->verts[n].position;
    float best = 0.0f;
    const SpherifierSphere* chosen = nullptr;
    for (int j = 0; j < count; ++j) {
      const Vector3 away = p - spheres[j].centre;
      const float squared = away.squaredLength();
      // Only a vertex inside can be pushed; the bound is a little wide of
      // radius², so the exact test below decides every case near the surface.
      if (!(squared < reachSquared[j])) continue;
      const float depth = spheres[j].radius - std::sqrt(squared);
      // Starting from 0 with a strict comparison leaves out a vertex on the surface or just
      // outside it. At distance 20 from a sphere of radius 30 and 25 from one of radius 40, the
      // depths are 10 and 15, so the second is chosen.
      if (depth > best) {
        best = depth;
        chosen = &spheres[j];
      }
    }
    if (chosen) {
      const Vector3 away = p - chosen->centre;
      const float distance = length(away);
      // The vertex keeps its direction from the centre: at distance 10 in a sphere of radius 30
      // the offset is multiplied by 3. At distance 0 there is no direction, and the division is
      // skipped. Only the chosen sphere acts, so the new position may lie inside another one.
      if (distance > 0.0f) p = chosen->centre + away * (chosen->radius / distance);
    }
    target.verts[n].position = p;
  }
}

MeshSpherifier::MeshSpherifier()
    : mesh_(declare("mesh", meshSymbol())),
      source_(declare("source", meshSymbol())),
      nbrBalls_(declare("nbr_balls", rangedValue(1, 0, 9999))),
      radiusBase_(declare("radius_base", rangedValue(30.0f, 0.0f, 9999.0f))),
      radiusVariance_(declare("radius_variance", rangedValue(10.0f, 0.0f, 9999.0f))) {}

void MeshSpherifier::execute(float time) {
  Mesh& target = mesh_.get();
  state_.source = &source_.get();
  const int balls = nbrBalls_.get(time);
  const float radiusBase = radiusBase_.get(time);
  const float radiusVariance = radiusVariance_.get(time);
  // The spheres must be placed before deform, which reads their number, radii and centres from the
  // same record.
  state_.placeSpheres(balls, radiusBase, radiusVariance, time);
  state_.deform(target);
  refreshNormals(target);
}
