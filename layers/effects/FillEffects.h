#pragma once
// The fill effects: a layer filled with one colour (FillColor32bpp,
// FillColor8bpp), or covered with tiles of a source picture shifted by an
// offset in pixels, for repetitive scrolling (FillLayer32bpp with a 32-bit
// source, FillBitmapLayer32bpp with an 8-bit source read through a palette,
// FillBlendedLayer32bpp with a 32-bit source combined channel by channel
// through a 256 x 256 table, FillLayer8bpp with an 8-bit source on an 8-bit
// layer).
//
// The colour fills cover the whole layer. The tile grid is anchored at the
// layer's top-left corner (a positive offset moves the pattern right or
// down, modulo the source size) and covers the whole layer; the `window`,
// cut to the layer, decides which pixels change. Each execution fetches
// every parameter at its value before it draws; render values that name no
// operation of the draw draw nothing.
#include <span>
#include <string_view>

#include "core/Vector2.h"
#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/Vector3.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Palette.h"
#include "layers/surfaces/Window.h"

class FillColor32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "fill the layer with a uniform color";
  FillColor32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  MoverParameter<Vector3>& color_;
  MoverParameter<int>& render_;
};

class FillColor8bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "fill the layer with a uniform color";
  FillColor8bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer8bpp>& screen_;
  MoverParameter<int>& color_;
};

class FillLayer32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "fill the layer with another layer's content";
  FillLayer32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  MoverParameter<int>& render_;
  MoverParameter<Vector2>& offset_;
  SymbolParameter<Window>& window_;
};

class FillBitmapLayer32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "fill the 32bpp layer with another 8bpp layer + palette";
  FillBitmapLayer32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer8bpp>& source_;
  SymbolParameter<Palette>& palette_;
  MoverParameter<int>& render_;
  MoverParameter<Vector2>& offset_;
  SymbolParameter<Window>& window_;
};

class FillBlendedLayer32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "fill the layer with another layer's content, use a lut for every pixel's channels";
  FillBlendedLayer32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  LayerParameter<Layer8bpp>& lut_;
  MoverParameter<int>& render_;
  MoverParameter<Vector2>& offset_;
  SymbolParameter<Window>& window_;
};

class FillLayer8bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "fill the layer with another layer's content";
  FillLayer8bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer8bpp>& screen_;
  LayerParameter<Layer8bpp>& source_;
  MoverParameter<Vector2>& offset_;
  SymbolParameter<Window>& window_;
};

// The family's rows: the six fills.
std::span<const ResourceTypeEntry> fillResourceTypes();
