#include "app/ResourceFamilies.h"

#include "animation/Keytrack.h"
#include "animation/MoverFactory.h"
#include "core/Interpreter.h"
#include "effects2d/Blurs.h"
#include "effects2d/Circles.h"
#include "effects2d/Discs.h"
#include "effects2d/FireBumpCorners.h"
#include "effects2d/LineTunnel.h"
#include "effects2d/OffsetsEffects.h"
#include "effects2d/WarperEffects.h"
#include "effects2d/Transitions.h"
#include "effects2d/LineEffects.h"
#include "effects2d/PixelFilters.h"
#include "engine3d/MeshFileTypes.h"
#include "engine3d/SceneObjectTypes.h"
#include "engine3d/ScenePlayerTypes.h"
#include "engine3d/SceneTreeTypes.h"
#include "engine3d/UpdateZbuffer.h"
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
    &sceneTreeResourceTypes,
    &scenePlayerResourceTypes,
    &sceneObjectResourceTypes,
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
};
}  // namespace

std::span<const FamilyTable> resourceFamilies() { return kFamilyTables; }

void registerAllResources() { registerResourceTypes(resourceFamilies()); }
