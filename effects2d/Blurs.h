#pragma once
// The blurs of 32-bit layers: Radialblur32bpp (a zoom blur in place),
// Linearblur32bpp (a horizontal or vertical box blur), KernelBlurFilter32bpp
// (the four direct neighbours), ParticleBlurFilter32bpp (a source's pixels
// scattered along fixed random offsets) and Antialiasing32bpp (the four
// neighbours on edge pixels only).
//
// Each draws into `screen` (LayerParameter<Layer32bpp>, "screen"); the
// second layer is `source` ("default_layer_symbol"); layers take sizes 1 to
// 8192. The radial, linear and particle blurs build their engine at creation
// from the layer `screen` names then, and accept only that size afterwards.
// The others read `source` only where it holds the screen's rows.
#include <memory>
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/Resource.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "effects2d/BlurEngines.h"
#include "layers/surfaces/Layer32bpp.h"

class Radialblur32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "you know";
  Radialblur32bpp();
  void setUpAfterBlock();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  MoverParameter<Vector2>& position_;
  MoverParameter<float>& intensity_;
  MoverParameter<float>& smoothness_;
  std::unique_ptr<RadialBlurEngine> engine_;
};

// `intensity` is the radius (1 to 64, and at most half the row or column);
// `vertical` blurs along columns, `wrapping` takes the positions past an
// edge from the other end instead of mirroring them.
class Linearblur32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "horizontal or vertical blur";
  Linearblur32bpp();
  void setUpAfterBlock();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  MoverParameter<int>& intensity_;
  BooleanParameter& vertical_;
  BooleanParameter& wrapping_;
  std::unique_ptr<LinearBlurEngine> engine_;
};

// Writes nothing on a layer narrower or lower than 3.
class KernelBlurFilter32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "3x3 kernel blur";
  KernelBlurFilter32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
};

// `intensity` 1 or more draws the source centred; toward 0 each pixel moves
// along its own offset of 1 to 16 pixels.
class ParticleBlurFilter32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "the pixels of a sprite explode";
  ParticleBlurFilter32bpp();
  void setUpAfterBlock();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  MoverParameter<float>& intensity_;
  std::unique_ptr<ParticleBlurEngine> engine_;
};

// Edge pixels of `source` blurred, the others copied; the first and last
// rows of `screen` become black.
class Antialiasing32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "apply an edge detection filter, then blur the pixels of the edges";
  Antialiasing32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
};

// The blur effects' rows.
std::span<const ResourceTypeEntry> blurResourceTypes();
