/*
 * Applies a depth buffer to a layer in two ways, as fog over a 32-bit screen or as an 8-bit alpha
 * map. Each effect resolves its parameters first and then passes raw pixel pointers and one shared
 * element count to a span routine that does the work.
 */
#include "engine3d/effects/DepthBufferEffects.h"

#include <memory>

#include "core/EffectAllocator.h"
#include "engine3d/raster/UpdateZbuffer.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/pixels/DepthSpans.h"

FogZbuffer32bpp::FogZbuffer32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      zbuffer_(declare("zbuffer", std::make_unique<SymbolParameter<Zbuffer>>("zbuffer"))),
      color_(declareColor(*this, "color", 255.0f)) {}

void FogZbuffer32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  source_.get();
  Zbuffer& zbuffer = zbuffer_.get();
  const uint32_t fog = colorWord(color_.get(t));
  // No widths are passed, so element n of the screen is paired with element n of the depths; the
  // two pictures line up only when both layers have the same width.
  fogSpan(screen.pixels, zbuffer.depth.pixels, commonElementCount(screen, zbuffer.depth), fog);
}

Zbuffer2Alphamap::Zbuffer2Alphamap()
    : alphamap_(declareLayer<Layer8bpp>(*this, "alphamap")),
      zbuffer_(declare("zbuffer", std::make_unique<SymbolParameter<Zbuffer>>("zbuffer"))) {}

void Zbuffer2Alphamap::execute(float) {
  Layer8bpp& alphamap = alphamap_.get();
  Zbuffer& zbuffer = zbuffer_.get();
  zbufferToAlphamapSpan(alphamap.pixels, zbuffer.depth.pixels, commonElementCount(alphamap, zbuffer.depth));
}

namespace {
constexpr ResourceTypeEntry kDepthBufferEffectTypes[] = {
    effectType<UpdateZbuffer>("UpdateZbuffer"),
    effectType<FogZbuffer32bpp>("FogZbuffer32bpp"),
    effectType<Zbuffer2Alphamap>("Zbuffer2Alphamap"),
};
}  // namespace

std::span<const ResourceTypeEntry> depthBufferEffectTypes() { return kDepthBufferEffectTypes; }
