/*
 * Writes a target palette from other palettes or from numbers evaluated at the execution's value.
 * Each execute fetches its palettes anew and leaves the entry work to Palette's own functions, so
 * the classes here hold nothing but parameter references. Results go straight into the shared
 * Palette resource, where whatever reads that palette afterwards sees them.
 */
#include "layers/effects/PaletteEffects.h"

#include <memory>

#include "core/EffectAllocator.h"

namespace {
// Every palette parameter here starts with this name, so until they are set apart, source and
// target name the same palette.
constexpr const char* kDefaultPalette = "default_symbol";

SymbolParameter<Palette>& declarePalette(Modifier& effect, std::string_view name) {
  return effect.declare(name, std::make_unique<SymbolParameter<Palette>>(kDefaultPalette));
}
}  // namespace

BlendPalettes::BlendPalettes()
    : palette_(declarePalette(*this, "palette")),
      begin_(declarePalette(*this, "palette_begin")),
      end_(declarePalette(*this, "palette_end")),
      weight_(declare("weight", std::make_unique<MoverParameter<float>>(0.5f))) {
  weight_.min = 0.0f;
  weight_.max = 1.0f;
}

void BlendPalettes::execute(float value) {
  Palette& palette = palette_.get();
  const Palette& begin = begin_.get();
  const Palette& end = end_.get();
  Palette::blend(palette.entries, begin.entries, end.entries, 0, 0, 0, Palette::kEntryCount, weight_.get(value));
}

RotatePalette::RotatePalette()
    : palette_(declarePalette(*this, "palette")),
      source_(declarePalette(*this, "source")),
      index_(declare("index", std::make_unique<MoverParameter<int>>(0))) {}

void RotatePalette::execute(float value) {
  Palette& palette = palette_.get();
  const Palette& source = source_.get();
  // Wraps an index of either sign into 0..255, which is why the parameter needs no limits: 256
  // gives 0 and -1 gives 255.
  const int k = index_.get(value) & 0xFF;
  // With k = 3, source entries 253..255 land in 0..2, then entries 0..252 land in 3..255. With k =
  // 0 this first copy is empty and the second moves the whole palette.
  Palette::copy(palette.entries, 0, k, source.entries, Palette::kEntryCount - k);
  Palette::copy(palette.entries, k, Palette::kEntryCount - k, source.entries, 0);
}

SetPaletteAlpha::SetPaletteAlpha()
    : palette_(declarePalette(*this, "palette")),
      alphaValue_(declare("alphavalue", std::make_unique<MoverParameter<int>>(255))) {
  alphaValue_.min = 0;
  alphaValue_.max = 255;
}

void SetPaletteAlpha::execute(float value) {
  Palette& palette = palette_.get();
  palette.setAlpha(alphaValue_.get(value));
}

SetPaletteAlphagradient::SetPaletteAlphagradient() : palette_(declarePalette(*this, "palette")) {}

// The value is ignored because the ramp does not vary over time.
void SetPaletteAlphagradient::execute(float) { palette_.get().setAlphaIndex(); }

namespace {
constexpr ResourceTypeEntry kPaletteEffectTypes[] = {
    effectType<BlendPalettes>("BlendPalettes"),
    effectType<RotatePalette>("RotatePalette"),
    effectType<SetPaletteAlpha>("SetPaletteAlpha"),
    effectType<SetPaletteAlphagradient>("SetPaletteAlphagradient"),
};
}  // namespace

std::span<const ResourceTypeEntry> paletteEffectTypes() { return kPaletteEffectTypes; }
