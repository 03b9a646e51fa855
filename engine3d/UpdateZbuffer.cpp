/*
 * Starts a new depth frame by stepping the buffer's tag, which spares a clear on most executions.
 */
#include "engine3d/UpdateZbuffer.h"

#include <memory>

#include "core/EffectAllocator.h"

UpdateZbuffer::UpdateZbuffer() : zbuffer_(declare("zbuffer", std::make_unique<SymbolParameter<Zbuffer>>("zbuffer"))) {}

void UpdateZbuffer::execute(float) {
  Zbuffer& zbuffer = zbuffer_.get();
  // Restarting the tag would let old depths pass for new ones, so they are zeroed at the same
  // moment.
  if (zbuffer.frameTag == Zbuffer::kLastFrameTag) {
    zbuffer.frameTag = 0;
    zbuffer.depth.fill(0, static_cast<int>(zbuffer.depth.elementCount()), 32);
  } else {
    zbuffer.frameTag += Zbuffer::kFrameTagStep;
  }
}

namespace {
constexpr ResourceTypeEntry kDepthBufferEffectTypes[] = {
    effectType<UpdateZbuffer>("UpdateZbuffer"),
};
}  // namespace

std::span<const ResourceTypeEntry> depthBufferEffectTypes() { return kDepthBufferEffectTypes; }
