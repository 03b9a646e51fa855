#pragma once
// Declarations shared by the drawing effects of layers/: the layer
// parameters with their usual default names, the 32-bit colour parameter
// (0 to 255 per channel) and the render parameter (default 32, copy).
#include <memory>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/Vector3.h"
#include "layers/surfaces/Color32.h"
#include "layers/pixels/RenderOps.h"

inline constexpr const char* kDefaultLayerSymbol = "default_layer_symbol";

template <class L>
LayerParameter<L>& declareLayer(Modifier& effect, std::string_view name, const char* defaultName = kDefaultLayerSymbol) {
  return effect.declare(name, std::make_unique<LayerParameter<L>>(defaultName));
}

inline MoverParameter<int>& declareRender(Modifier& effect, int maxRender) {
  auto& render = effect.declare("render", std::make_unique<MoverParameter<int>>(kRenderCopy));
  render.min = 0;
  render.max = maxRender;
  return render;
}

// Default (grey, grey, grey); each channel limited to 0..255.
inline MoverParameter<Vector3>& declareColor(Modifier& effect, std::string_view name, float grey) {
  auto& color = effect.declare(name, std::make_unique<MoverParameter<Vector3>>(grey, grey, grey));
  color.min = Vector3(0.0f, 0.0f, 0.0f);
  color.max = Vector3(255.0f, 255.0f, 255.0f);
  return color;
}
// `color`, default black.
inline MoverParameter<Vector3>& declareColor(Modifier& effect) { return declareColor(effect, "color", 0.0f); }

// The colour word of a colour parameter's value (channels truncated, alpha 0).
inline uint32_t colorWord(const Vector3& color) { return Color32(color.x, color.y, color.z).packed(); }
