/*
 * Rewrites the alpha bytes of a 32-bit layer, or blends and looks up its pixels, in one linear
 * pass from element 0. Constructors declare the named parameters on the Modifier and keep
 * references to them; execute resolves those into layers and numbers, asks commonElementCount how
 * far the pass may run, and hands over raw pixel pointers. The two alpha loops live here, while
 * blending and table lookup go to Layer32bpp methods or the span functions.
 */
#include "layers/effects/MaskEffects.h"

#include <cstddef>
#include <cstdint>

#include "core/EffectAllocator.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/pixels/RenderSpans.h"

namespace {
// Keeps the three colour bytes and replaces the top one: pixel 0x11223344 with alpha 128 becomes
// 0x80223344. A count of zero leaves the buffer alone.
void setAlphaBytes(uint32_t* pixels, uint32_t alpha, int count) {
  for (int i = 0; i < count; ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | (alpha << 24);
}

// The cast to uint32_t comes before the shift because a uint8_t would promote to signed int, and
// an alpha of 128 or more would then reach the sign bit.
void copyAlphaBytes(uint32_t* pixels, const uint8_t* alphas, int count) {
  for (int i = 0; i < count; ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | (static_cast<uint32_t>(alphas[i]) << 24);
}

// The remap table of a palette: entry j is the blue byte of palette entry j
// (a grey palette gives each level its grey value).
struct RemapTable {
  // Covers every palette entry, so whatever byte the alpha map holds can index the table without a
  // range check.
  explicit RemapTable(const Palette& palette) {
    for (int j = 0; j < Palette::kEntryCount; ++j) bytes[j] = palette.entries[j].blue();
  }
  uint8_t bytes[Palette::kEntryCount];
};

BooleanParameter& declareSwitch(Modifier& effect, std::string_view name, bool defaultValue) {
  return effect.declare(name, std::make_unique<BooleanParameter>(defaultValue));
}

// Although it names a palette, this goes through declareLayer, so its default name is
// kDefaultLayerSymbol and not the "default_symbol" that the palette parameters of the other
// effects use.
LayerParameter<Palette>& declareRemapping(Modifier& effect) { return declareLayer<Palette>(effect, "remapping"); }
}  // namespace

FillAlphachannel32bpp::FillAlphachannel32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      value_(declare("value", std::make_unique<MoverParameter<int>>(128))) {
  value_.min = 0;
  value_.max = 255;
}

void FillAlphachannel32bpp::execute(float value) {
  Layer32bpp& screen = screen_.get();
  const int alpha = value_.get(value);
  // The mask keeps the low byte only, so 300 would be written as 44.
  setAlphaBytes(screen.pixels, static_cast<uint32_t>(alpha) & 0xFF, commonElementCount(screen));
}

CopyAlphachannel32bpp::CopyAlphachannel32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      alphamap_(declareLayer<Layer8bpp>(*this, "alphamap")) {}

void CopyAlphachannel32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  const Layer8bpp& alphamap = alphamap_.get();
  copyAlphaBytes(screen.pixels, alphamap.pixels, commonElementCount(screen, alphamap));
}

MaskLayer32bpp::MaskLayer32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      alphamap_(declareLayer<Layer8bpp>(*this, "alphamap")),
      useAlphamap_(declareSwitch(*this, "use_alphamap", true)),
      remapAlphamap_(declareSwitch(*this, "remap_alphamap", false)),
      remapping_(declareRemapping(*this)) {}

void MaskLayer32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  const Layer32bpp& source = source_.get();
  // Returns before the alpha map is fetched, and leaves it out of the count, so a small map cannot
  // shorten a blend that does not read it.
  if (!useAlphamap_.value) {
    screen.blendAlpha(source.pixels, commonElementCount(screen, source));
    return;
  }
  const Layer8bpp& alphamap = alphamap_.get();
  // From here the map bounds the pass too: with 64000 pixels in both layers and 16000 bytes in the
  // map, only the first 16000 pixels are blended.
  const int count = commonElementCount(screen, source, alphamap);
  if (!remapAlphamap_.value) {
    screen.blendAlphamap(source.pixels, count, alphamap.pixels);
    return;
  }
  // Rebuilt from the palette on each execution, so changes to the palette show up the next time.
  // If entry 10 has blue 200, a map byte of 10 counts as 200.
  const RemapTable remap(remapping_.get());
  remappedAlphamapSpan(screen.pixels, source.pixels, count, alphamap.pixels, remap.bytes);
}

ColorMaskLayer32bpp::ColorMaskLayer32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      color_(declareColor(*this)),
      alphamap_(declareLayer<Layer8bpp>(*this, "alphamap")),
      remapAlphamap_(declareSwitch(*this, "remap_alphamap", false)),
      remapping_(declareRemapping(*this)) {}

void ColorMaskLayer32bpp::execute(float value) {
  Layer32bpp& screen = screen_.get();
  // The colour word carries alpha 0; the blend weight comes from the map alone.
  const uint32_t color = colorWord(color_.get(value));
  const Layer8bpp& alphamap = alphamap_.get();
  const int count = commonElementCount(screen, alphamap);
  if (!remapAlphamap_.value) {
    screen.blendColorAlphamap(color, count, alphamap.pixels);
    return;
  }
  const RemapTable remap(remapping_.get());
  colorRemappedAlphamapSpan(screen.pixels, color, count, alphamap.pixels, remap.bytes);
}

CombineLayer32bpp::CombineLayer32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      source1_(declareLayer<Layer8bpp>(*this, "source1")),
      source2_(declareLayer<Layer8bpp>(*this, "source2")),
      lut_(declareLayer<Layer32bpp>(*this, "lut")) {
  // One colour for each pair of source bytes, 65536 in all.
  lut_.setSize(256, 256);
}

void CombineLayer32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  const Layer8bpp& source1 = source1_.get();
  const Layer8bpp& source2 = source2_.get();
  const Layer32bpp& lut = lut_.get();
  // The table is left out of the count because it is indexed by byte values and not by pixel
  // position.
  combineLut8(screen.pixels, source1.pixels, source2.pixels, lut.pixels, commonElementCount(screen, source1, source2));
}

namespace {
constexpr ResourceTypeEntry kMaskTypes[] = {
    effectType<FillAlphachannel32bpp>("FillAlphachannel32bpp"),
    effectType<CopyAlphachannel32bpp>("CopyAlphachannel32bpp"),
    effectType<CombineLayer32bpp>("CombineLayer32bpp"),
    effectType<MaskLayer32bpp>("MaskLayer32bpp"),
    effectType<ColorMaskLayer32bpp>("ColorMaskLayer32bpp"),
};
}  // namespace

// The span points into the constexpr table above, which has static storage, so callers may keep
// it.
std::span<const ResourceTypeEntry> maskResourceTypes() { return kMaskTypes; }
