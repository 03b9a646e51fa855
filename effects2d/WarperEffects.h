#pragma once
// The block-grid warper effects: Rotozoom32bpp (a RotozoomWarper on 16-pixel
// blocks) and Disto32bpp / Disto8bpp (the warper kind that the creation-only
// `type` names, on 8-pixel blocks, 16 with `high_quality`). Each builds its
// warper once, when it is created, from the size of `screen`, which from
// then on accepts only a layer of that size; the 256 x 256 `map` is the
// texture. A Disto whose `type` names no kind ("void", the default, among
// them) has no warper and draws nothing. With `compute_light` a Disto also
// writes the grid's light into the 8-bit `light_buffer`, on the block rows
// that layer holds at the warper's pitch.
#include <memory>
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/ResourceRegistry.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "effects2d/Warpers.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"

class Rotozoom32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "this one is fully customizable";
  Rotozoom32bpp();
  void setUpAfterBlock();
  void execute(float value) override;
  const RotozoomWarper* warper() const { return warper_.get(); }

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& map_;
  MoverParameter<Vector2>& center_;
  MoverParameter<float>& angle_;
  MoverParameter<float>& zoom_;
  std::unique_ptr<RotozoomWarper> warper_;
};

// The parameters and warper of both Disto types; L is the screen's layer type.
template <class L>
class DistoEffect : public Modifier {
 public:
  static constexpr std::string_view kDescription = "dynamic distortion filter";
  explicit DistoEffect(const char* defaultScreen);
  void setUpAfterBlock();
  void execute(float value) override;
  const Warper* warper() const { return warper_.get(); }

 private:
  LayerParameter<L>& screen_;
  LayerParameter<L>& map_;
  LayerParameter<Layer8bpp>& lightBuffer_;
  BooleanParameter& computeLight_;
  StringParameter& type_;
  BooleanParameter& highQuality_;
  std::unique_ptr<Warper> warper_;
};

class Disto32bpp final : public DistoEffect<Layer32bpp> {
 public:
  Disto32bpp() : DistoEffect<Layer32bpp>("screen") {}
};
class Disto8bpp final : public DistoEffect<Layer8bpp> {
 public:
  Disto8bpp() : DistoEffect<Layer8bpp>("default_layer_symbol") {}
};

// The warper kind a Disto `type` names, or none.
std::unique_ptr<Warper> makeDistoWarper(std::string_view type, int width, int height, int block);

std::span<const ResourceTypeEntry> warperEffectTypes();
