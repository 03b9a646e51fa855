/*
 * Gathers the script type tables of the player's subsystems in one constant array and hands them
 * to the registry in a single call. Each entry is the address of a table declared in one of the
 * included headers, so a new family needs its header here as well as its line in the array. A
 * family missing from the array is not registered by registerAllResources().
 */
#include "app/ResourceFamilies.h"

#include "animation/Keytrack.h"
#include "animation/MoverFactory.h"
#include "core/Interpreter.h"
#include "effects2d/Blurs.h"
#include "effects2d/Circles.h"
#include "effects2d/Discs.h"
#include "effects2d/FireBumpCorners.h"
#include "effects2d/LineEffects.h"
#include "effects2d/LineTunnel.h"
#include "effects2d/OffsetsEffects.h"
#include "effects2d/PixelFilters.h"
#include "effects2d/Transitions.h"
#include "effects2d/WarperEffects.h"
#include "engine3d/effects/LensFlare.h"
#include "engine3d/effects/MeshEffectTypes.h"
#include "engine3d/effects/SceneObjectTypes.h"
#include "engine3d/isosurfaces/IsosurfaceTypes.h"
#include "engine3d/meshfiles/MeshFileTypes.h"
#include "engine3d/raster/UpdateZbuffer.h"
#include "engine3d/scene/ScenePlayerTypes.h"
#include "engine3d/scene/SceneTreeTypes.h"
#include "layers/effects/FillEffects.h"
#include "layers/effects/MaskEffects.h"
#include "layers/effects/PaletteEffects.h"
#include "layers/effects/ScaleEffects.h"
#include "layers/effects/SpriteEffects.h"
#include "layers/surfaces/SurfaceResources.h"
#include "sound/MusicPlayers.h"
#include "tools/ToolTypes.h"

namespace {
// One line per family of script types; the order here does not matter (rows
// register in kRegistrationOrder).
constexpr FamilyTable kFamilyTables[] = {
    &timelineResourceTypes,
    &soundResourceTypes,
    &keytrackResourceTypes,
    &moverResourceTypes,
    &surfaceResourceTypes,
    &depthBufferEffectTypes,
    &meshEffectResourceTypes,
    &sceneObjectResourceTypes,
    &sceneTreeResourceTypes,
    &scenePlayerResourceTypes,
    &lensFlareEffectTypes,
    &fillResourceTypes,
    &maskResourceTypes,
    &scaleResourceTypes,
    &spriteEffectResourceTypes,
    &paletteEffectTypes,
    &warperEffectTypes,
    &fireBumpCornerEffectTypes,
    &circleResourceTypes,
    &discResourceTypes,
    &lineTunnelResourceTypes,
    &offsetsEffectTypes,
    &blurResourceTypes,
    &transitionResourceTypes,
    &pixelFilterResourceTypes,
    &lineEffectResourceTypes,
    &meshFileResourceTypes,
    &toolResourceTypes,
    &isosurfaceResourceTypes,
};
}  // namespace

// The span views a static array, so it stays valid for the whole run, and its length follows the
// array without a separate count.
std::span<const FamilyTable> resourceFamilies() { return kFamilyTables; }

// runPlayer calls this before it prints the reference manual from the repository and before it
// opens main.txt, so the types are in place for both.
void registerAllResources() { registerResourceTypes(resourceFamilies()); }
