#pragma once
// The mesh effect family of the 3D engine: SetMeshColor,
// SetMeshVerticesIntensity, MeshTextureScrolling, EnvmapMesh, MeshDisplacer,
// MeshMorpher, MeshBlobbyfier, MeshSpherifier and MeshDelayer.
#include <span>

#include "core/Resource.h"

std::span<const ResourceTypeEntry> meshEffectResourceTypes();
