#pragma once
// The script types of the objects a 3D scene is made of and the effects that
// fill them: Material, SetMaterial, AnimateTexture32bpp, Directlight,
// Omnilight, Spotlight, Camera, SetCameraTransformations, VertigoCamera.
// The five objects are created empty with their defaults (no text after the
// name), held in place, cannot be modified, and share the manual text of the
// objects that effects fill.
#include <span>

#include "core/Resource.h"

std::span<const ResourceTypeEntry> sceneObjectResourceTypes();
