/*
 * A constant table ties the script keywords of the mesh effects to their classes and is handed out
 * as a span.
 */
#include "engine3d/effects/MeshEffectTypes.h"

#include "core/EffectAllocator.h"
#include "engine3d/effects/MeshAttributeEffects.h"
#include "engine3d/effects/MeshDeformers.h"
#include "engine3d/effects/MeshDelayer.h"
#include "engine3d/effects/MeshDisplacer.h"

namespace {
// The keyword is spelled apart from the class, so renaming a class leaves scripts working as long
// as the string stays.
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
