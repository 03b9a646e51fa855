#pragma once
// The pixel filters of 32-bit layers: FuzzifyFilter32bpp, PixelizeFilter32bpp,
// ColorFilter32bpp, HighlightFilter32bpp, KelvaneDither32bpp and
// OstrulTreshold32bpp. Each draws into `screen` (LayerParameter<Layer32bpp>,
// "screen") at every run and keeps nothing from one frame to the next.
//
// Layers of one call pair their pixels by index at the target's pitch; a
// source or pattern that holds fewer pixels than the target limits the
// filter to what every layer holds (whole rows for the block filters), and
// the rest of the target stays as it was. Every layer parameter takes sizes
// 1 to 8192; no parameter is an initializer.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "effects2d/FilterKernels.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Window.h"

// Each pixel taken from a fixed pseudo-random neighbour at a distance from
// `min` toward `max` (0 to 16), wrapping around the picture.
class FuzzifyFilter32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "pixel scrambling";
  FuzzifyFilter32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  MoverParameter<int>& min_;
  MoverParameter<int>& max_;
  ScrambleTable table_{};
};

// Blocks of 8, 4 or 2 pixels, or the source itself, chosen by `pattern`.
class PixelizeFilter32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "pixelisation strength guided by a 8bpp pattern";
  PixelizeFilter32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  LayerParameter<Layer8bpp>& pattern_;
};

// The channels of `source` swapped, inverted or greyed as the `type` word
// says; an unknown word raises "ColorFilter32bpp: wrong type name: <word>".
class ColorFilter32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "channels swapping/merging filters";
  ColorFilter32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  StringParameter& type_;
};

// The `glow` picture centred on each of the first 64 pixels (row-major) of
// exactly 0x00FFFFFF, through `render`, inside `window`.
class HighlightFilter32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "draw a littlt glow on higlights";
  static constexpr int kMaxHighlights = 64;
  HighlightFilter32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& glow_;
  MoverParameter<int>& render_;
  SymbolParameter<Window>& window_;
};

// Every 2 x 2 block turned by half a turn, in place: twice gives the picture back.
class KelvaneDither32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "dithering by pixels swapping";
  KelvaneDither32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
};

// `color` written where `pattern` beats a fixed jittered threshold, the
// same pixels every frame.
class OstrulTreshold32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "black n white rendering with jittered treshold";
  OstrulTreshold32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer8bpp>& pattern_;
  MoverParameter<Vector3>& color_;
};

// The filters' rows.
std::span<const ResourceTypeEntry> pixelFilterResourceTypes();
