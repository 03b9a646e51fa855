#pragma once
// Whole-layer effects on 32-bit layers that match pixels by their index in
// the buffer (pixel i of one layer with pixel i or byte i of the others), with
// no window and no placement:
// - FillAlphachannel32bpp sets every alpha byte to one value;
//   CopyAlphachannel32bpp copies an 8-bit layer into the alpha bytes.
// - MaskLayer32bpp blends a source into the target by the source's alpha
//   bytes or by an 8-bit alpha map, optionally remapped through a palette.
// - ColorMaskLayer32bpp blends one colour into the target by an alpha map,
//   optionally remapped.
// - CombineLayer32bpp looks each target pixel up in a 256 x 256 table of
//   colours with the bytes of two 8-bit layers.
//
// Every layer taking part bounds the count: the effects work on as many
// pixels as the smallest of the buffers they read or write holds, so layers
// of different sizes never lead outside a buffer. The layers line up position
// by position only when they have the same width. Parameters that the chosen
// path does not use are not fetched and may name nothing.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "core/Vector3.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Palette.h"

class FillAlphachannel32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "fill the alphachannel with a uniform value";
  FillAlphachannel32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  MoverParameter<int>& value_;
};

class CopyAlphachannel32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "copy the alphachannel with another 8bpp layer's content";
  CopyAlphachannel32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer8bpp>& alphamap_;
};

class MaskLayer32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "alphablending of another Layer32bpp based on the alphachanel or external alphamap";
  MaskLayer32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  LayerParameter<Layer8bpp>& alphamap_;
  BooleanParameter& useAlphamap_;
  BooleanParameter& remapAlphamap_;
  LayerParameter<Palette>& remapping_;
};

class ColorMaskLayer32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "alphablending of a color based on the alphachanel or external alphamap";
  ColorMaskLayer32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  MoverParameter<Vector3>& color_;
  LayerParameter<Layer8bpp>& alphamap_;
  BooleanParameter& remapAlphamap_;
  LayerParameter<Palette>& remapping_;
};

class CombineLayer32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "produce a 32bpp image by lighting a 8bpp buffer with a 8bpp lightmap";
  CombineLayer32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer8bpp>& source1_;
  LayerParameter<Layer8bpp>& source2_;
  LayerParameter<Layer32bpp>& lut_;
};

// The family's rows: the five alpha, mask and combine effects.
std::span<const ResourceTypeEntry> maskResourceTypes();
