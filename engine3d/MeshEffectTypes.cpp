/*
 * Gathers the effects that act on meshes into one constant table, each entry pairing a name with
 * the effect type it stands for, and hands that table out as a span.
 */
#include "engine3d/MeshEffectTypes.h"

#include "core/EffectAllocator.h"
#include "engine3d/MeshAttributeEffects.h"
#include "engine3d/MeshDeformers.h"
#include "engine3d/MeshDelayer.h"
#include "engine3d/MeshDisplacer.h"

namespace {
constexpr ResourceTypeEntry kMeshEffectTypes[] = {
    effectType<SetMeshColor>("SetMeshColor"),
    effectType<SetMeshVerticesIntensity>("SetMeshVerticesIntensity"),
    effectType<MeshTextureScrolling>("MeshTextureScrolling"),
    effectType<EnvmapMesh>("EnvmapMesh"),
    effectType<MeshDisplacer>("MeshDisplacer"),
    effectType<MeshMorpher>("MeshMorpher"),
    effectType<MeshBlobbyfier>("MeshBlobbyfier"),
    effectType<MeshSpherifier>("MeshSpherifier"),
    effectType<MeshDelayer>("MeshDelayer"),
};
}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const ResourceTypeEntry> meshEffectResourceTypes() { return kMeshEffectTypes; }
