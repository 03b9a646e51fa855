#pragma once
// Transitions of a 32-bit layer as the effect's value runs from 0 to 1, in
// place on `screen` (which keeps the previous frame's result):
// EcouleImage32bpp repeats one row or column over the part of the picture
// behind it; PatternTransition32bpp replaces the screen by `source` in the
// order of an 8-bit `pattern`, with a hard ("bool"), glowing ("add") or
// soft ("alpha") edge. Word parameters are checked at every execution.
#include <memory>
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/Resource.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Palette.h"

// `direction` "up", "down", "left" or "right"; the position trunc(t * H)
// (trunc(t * W)) is limited to the picture, t above 1 counting as 1.
class EcouleImage32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "remake of a good old transition hardware effect";
  EcouleImage32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  StringParameter& direction_;
};

// The layers of the current frame; width and height are the screen's at creation.
struct PatternTransitionState {
  int width = 0;
  int height = 0;
  const uint32_t* sourcePixels = nullptr;
  int sourceWidth = 0;
  int sourceHeight = 0;
  const uint8_t* patternPixels = nullptr;
  const Palette* palette = nullptr;
};

// The threshold trunc(t * 256), limited to 0..255; from t = 1 on the source
// is copied whole. `screen` is an initializer.
class PatternTransition32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "transition effect based on a pattern (greyscale image)";
  PatternTransition32bpp();
  void setUpAfterBlock();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  LayerParameter<Layer8bpp>& pattern_;
  SymbolParameter<Palette>& palette_;
  StringParameter& type_;
  MoverParameter<float>& radius_;
  std::unique_ptr<PatternTransitionState> state_;
};

// The transition effects' rows.
std::span<const ResourceTypeEntry> transitionResourceTypes();
