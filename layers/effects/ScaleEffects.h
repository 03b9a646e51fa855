#pragma once
// Effects that turn a larger layer into a smaller one:
// - ScaleDown32bpp and ScaleDown8bpp halve a layer in both directions by
//   averaging each 2 x 2 block (the last step of full-scene antialiasing: a
//   picture drawn at twice the size is averaged into the target).
// - Crop32bpp copies a part of a larger layer, as large as the target, from
//   a pixel position (to pan over a big picture).
//
// Layers of other sizes than the effect expects stay in bounds: the average
// of a W x H source fills the (W / 2) x (H / 2) block at the target's top-left
// corner, cut to the target (an odd last row or column of the source is not
// read), and a crop is cut at the source's right and bottom edges; target
// pixels outside what is written keep their values.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"

inline constexpr std::string_view kScaleDownDescription = "FSAA (averages each 2x2 block into a half-size layer)";

class ScaleDown32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = kScaleDownDescription;
  ScaleDown32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
};

class ScaleDown8bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = kScaleDownDescription;
  ScaleDown8bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer8bpp>& screen_;
  LayerParameter<Layer8bpp>& source_;
};

class Crop32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "copy a portion of a source image on a smaller surface target";
  Crop32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  MoverParameter<int>& posX_;
  MoverParameter<int>& posY_;
};

// The family's rows: the two scale-downs and the crop.
std::span<const ResourceTypeEntry> scaleResourceTypes();
