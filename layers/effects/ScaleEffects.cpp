/*
 * Copies a 32-bit or 8-bit layer at half size, or cuts a rectangle out of a 32-bit layer, into a
 * target layer. Both kinds first reduce the block to what source and target can hold, then make a
 * single call that moves the pixels.
 */
#include "layers/effects/ScaleEffects.h"

#include <algorithm>
#include <cstddef>

#include "core/EffectAllocator.h"
#include "layers/pixels/BulkOps.h"
#include "layers/effects/LayerEffectParameters.h"

namespace {
// The half-size block of `source` that fits in `target`, at the target's pitch.
DownsampleBlock halfBlockInside(const Layer& target, const Layer& source) {
  // A 640 x 480 source on a 256 x 256 target gives a 256 x 240 block. Integer division drops the
  // odd last column or row, so a width of 321 gives 160.
  return {std::min(source.width / 2, target.width), std::min(source.height / 2, target.height), target.width,
          source.width};
}

MoverParameter<int>& declarePosition(Modifier& effect, std::string_view name) {
  auto& position = effect.declare(name, std::make_unique<MoverParameter<int>>(0));
  // Crop32bpp tests positions only against the source's far edges; the near side rests on this
  // minimum.
  position.min = 0;
  position.max = 9999;
  return position;
}
}  // namespace

// Here the source defaults to "screen" and the target to the general layer name, the reverse of
// Crop32bpp.
ScaleDown32bpp::ScaleDown32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen")), source_(declareLayer<Layer32bpp>(*this, "source", "screen")) {}

void ScaleDown32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  const Layer32bpp& source = source_.get();
  downsample32(screen.pixels, source.pixels, halfBlockInside(screen, source));
}

ScaleDown8bpp::ScaleDown8bpp()
    : screen_(declareLayer<Layer8bpp>(*this, "screen")), source_(declareLayer<Layer8bpp>(*this, "source")) {}

void ScaleDown8bpp::execute(float) {
  Layer8bpp& screen = screen_.get();
  const Layer8bpp& source = source_.get();
  downsample8(screen.pixels, source.pixels, halfBlockInside(screen, source));
}

Crop32bpp::Crop32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      posX_(declarePosition(*this, "pos_x")),
      posY_(declarePosition(*this, "pos_y")) {}

void Crop32bpp::execute(float value) {
  Layer32bpp& screen = screen_.get();
  const Layer32bpp& source = source_.get();
  const int x = posX_.get(value);
  const int y = posY_.get(value);
  // Past this test at least one column and one row remain, so the sizes computed below are
  // positive.
  if (x >= source.width || y >= source.height) return;
  // blitRect draws at the layer's cursor, which earlier drawing may have left elsewhere.
  screen.cursorX = 0;
  screen.cursorY = 0;
  // For a 640 x 480 source, a 320 x 200 screen and position (600, 100), the copy starts at element
  // 64600 and is 40 x 200; the rest of the screen keeps its pixels.
  screen.blitRect(source.pixels + static_cast<size_t>(y) * source.width + x, std::min(screen.width, source.width - x),
                  std::min(screen.height, source.height - y), source.width, kRenderCopy);
}

namespace {
constexpr ResourceTypeEntry kScaleTypes[] = {
    effectType<ScaleDown32bpp>("ScaleDown32bpp"),
    effectType<Crop32bpp>("Crop32bpp"),
    effectType<ScaleDown8bpp>("ScaleDown8bpp"),
};
}  // namespace

std::span<const ResourceTypeEntry> scaleResourceTypes() { return kScaleTypes; }
