#pragma once
// The effects that animate a Palette resource over time. Each fetches its
// palettes (default symbol "default_symbol") and numbers at the value, then:
//   BlendPalettes            palette = blend of palette_begin and palette_end by
//                            weight (0..1), all 256 entries; alpha 0
//   RotatePalette            palette[(i + k) mod 256] = source[i], k = index & 0xFF,
//                            as two forward copies (so with source = palette the
//                            entries 256 - k .. 255 repeat with period k)
//   SetPaletteAlpha          every alpha byte = alphavalue (0..255)
//   SetPaletteAlphagradient  alpha of entry i = i
// They keep no state between executions.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "layers/surfaces/Palette.h"

class BlendPalettes final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "palette fading";
  BlendPalettes();
  void execute(float value) override;

 private:
  SymbolParameter<Palette>& palette_;
  SymbolParameter<Palette>& begin_;
  SymbolParameter<Palette>& end_;
  MoverParameter<float>& weight_;
};

class RotatePalette final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "old school palette animation";
  RotatePalette();
  void execute(float value) override;

 private:
  SymbolParameter<Palette>& palette_;
  SymbolParameter<Palette>& source_;
  MoverParameter<int>& index_;
};

class SetPaletteAlpha final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "clear alphachanel of colors";
  SetPaletteAlpha();
  void execute(float value) override;

 private:
  SymbolParameter<Palette>& palette_;
  MoverParameter<int>& alphaValue_;
};

class SetPaletteAlphagradient final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "initialize alphachanel of colors";
  SetPaletteAlphagradient();
  void execute(float value) override;

 private:
  SymbolParameter<Palette>& palette_;
};

// The rows BlendPalettes, RotatePalette, SetPaletteAlpha, SetPaletteAlphagradient.
std::span<const ResourceTypeEntry> paletteEffectTypes();
