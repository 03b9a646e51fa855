#include "app/ResourceFamilies.h"

#include "animation/Keytrack.h"
#include "animation/MoverFactory.h"
#include "core/Interpreter.h"
#include "effects2d/Circles.h"
#include "effects2d/Discs.h"
#include "effects2d/LineEffects.h"
#include "effects2d/LineTunnel.h"
#include "effects2d/PixelFilters.h"
#include "engine3d/UpdateZbuffer.h"
#include "layers/effects/FillEffects.h"
#include "layers/effects/MaskEffects.h"
#include "layers/effects/PaletteEffects.h"
#include "layers/effects/ScaleEffects.h"
#include "layers/effects/SpriteEffects.h"
#include "layers/surfaces/SurfaceResources.h"
#include "sound/MusicPlayers.h"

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
    &fillResourceTypes,
    &maskResourceTypes,
    &scaleResourceTypes,
    &spriteEffectResourceTypes,
    &paletteEffectTypes,
    &circleResourceTypes,
    &discResourceTypes,
    &lineTunnelResourceTypes,
    &pixelFilterResourceTypes,
    &lineEffectResourceTypes,
};
}  // namespace

std::span<const FamilyTable> resourceFamilies() { return kFamilyTables; }

void registerAllResources() { registerResourceTypes(resourceFamilies()); }
