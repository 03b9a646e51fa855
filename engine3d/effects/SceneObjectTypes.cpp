/*
 * A constant table lists the script types for scene objects and the effects that work on them.
 * Plain objects get their creator from createObject, while effects take their entry from the
 * shared effectType helper.
 */
#include "engine3d/effects/SceneObjectTypes.h"

#include <memory>

#include "core/EffectAllocator.h"
#include "core/ReferenceManual.h"
#include "engine3d/effects/CameraModifiers.h"
#include "engine3d/effects/MaterialEffects.h"
#include "engine3d/objects/Light.h"
#include "engine3d/objects/Material.h"
#include "engine3d/scene/Camera.h"

namespace {

template <class T>
std::unique_ptr<Resource> createObject(Tokenizer&) {
  // The tokenizer is left unread, so whatever follows in the script is still there for the caller.
  return std::make_unique<ResourceObject<T>>();
}

template <class T>
constexpr ResourceTypeEntry objectType(std::string_view keyword) {
  // Each object type gets its own instance of createObject, while the manual function is the same
  // for all.
  return {keyword, &createObject<T>, &documentUninitialized};
}

constexpr ResourceTypeEntry kSceneObjectTypes[] = {
    objectType<Material>("Material"),
    effectType<SetMaterial>("SetMaterial"),
    effectType<AnimateTexture32bpp>("AnimateTexture32bpp"),
    objectType<Directlight>("Directlight"),
    objectType<Omnilight>("Omnilight"),
    objectType<Spotlight>("Spotlight"),
    objectType<Camera>("Camera"),
    effectType<SetCameraTransformations>("SetCameraTransformations"),
    effectType<VertigoCamera>("VertigoCamera"),
};

}  // namespace

std::span<const ResourceTypeEntry> sceneObjectResourceTypes() { return kSceneObjectTypes; }
