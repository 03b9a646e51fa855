#pragma once
// The script types of the surfaces: Layer32bpp, Layer8bpp, LayerRle, Zbuffer,
// Palette and Window, and the SetWindow effect that fills a Window.
//
// Creation texts, after the resource name:
//   Layer32bpp / Layer8bpp   "=" "size" width height    a new layer, not cleared
//                            "=" "sizeof" name          a new layer of that layer's size
//                                                       (the same type), nothing copied
//                            "=" file                   ImageLoader::LoadLayer32bpp / 8bpp
//   LayerRle                 "=" "pack" bitmap alphamap loadRle (two PCX files, or "null")
//                            "=" file                   loadLayerRle_RLE (a ".rle" file)
//   Zbuffer                  "=" width height           a depth buffer, every word 0, tag 0
//   Palette                  "=" file                   ImageLoader::LoadPalette
//   Window                   nothing                    a Window of all 0 until SetWindow runs
// "size", "sizeof" and "pack" are compared exactly. A width or height below 0,
// or a size whose buffer would pass the layer limit, is refused with
// "<position>: <type> : wrong layer size : W * H"; 0 makes a layer no
// operation draws on. None of the six can be modified.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Window.h"

// Sets `window` from top, bot, left, right at the value: pixels truncated
// toward zero when `normalized` is false, otherwise normalized coordinates of
// `layer8bpp` (when `layer_is_8bpp`) or `layer32bpp`, fetched with their size
// check; the layer not chosen is not fetched. Nothing is ordered or clipped.
class SetWindow final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "view boundaries in pixels or normalized coordinates, very usefull for clipping";

  SetWindow();
  void execute(float value) override;

 private:
  SymbolParameter<Window>& window_;
  MoverParameter<float>& top_;
  MoverParameter<float>& bot_;
  MoverParameter<float>& left_;
  MoverParameter<float>& right_;
  BooleanParameter& normalized_;
  LayerParameter<Layer32bpp>& layer32bpp_;
  LayerParameter<Layer8bpp>& layer8bpp_;
  BooleanParameter& layerIs8bpp_;
};

// The rows Layer32bpp, Layer8bpp, LayerRle, Zbuffer, Palette, Window, SetWindow.
std::span<const ResourceTypeEntry> surfaceResourceTypes();
