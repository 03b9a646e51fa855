#pragma once
// The two effects that fill a Material.
//
// SetMaterial: compares `style` with the thirteen keywords (in the order of
// kMaterialStyleKeywords); no match throws "wrong Material::style keyword :
// <text>" before anything is stored (the default is flatColor32bpp, the
// Material record's own style, so a SetMaterial without a style draws flat
// colours). Then stores style,
// doubleface, render (-9999 to 9999) and solid, in that order, and then the
// layers the style reads, each fetched with its size check just before it is
// stored; a failing fetch leaves what was stored before it. Layers of other
// styles are never fetched, so they may name nothing.
//
// AnimateTexture32bpp: k = actual_frame mod nbr_frames (1 to 8), with the
// sign of actual_frame; frame1 + k becomes the map, only for the styles
// texture32bpp, texture32bppBlend, offsets32bpp, textureAnysize32bpp and
// flatPattern32bpp (every other style: nothing is fetched or changed). A
// negative k names a parameter that does not exist ("frame0" for k = -1):
// "Modifier::aquire: parameter not found : frame0". The first three styles
// draw the map as a 256 x 256 texture, so a frame of another size is refused
// with "wrong Layer dimensions when aquiring <frame symbol>" before anything
// changes; the other two take any size.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "engine3d/objects/Material.h"

class SetMaterial final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "set a material with the given parameters";

  SetMaterial();
  void execute(float value) override;

 private:
  SymbolParameter<Material>& material_;
  StringParameter& style_;
  MoverParameter<int>& render_;
  BooleanParameter& doubleface_;
  BooleanParameter& solid_;
  LayerParameter<Layer32bpp>& map32bpp_;
  LayerParameter<Layer32bpp>& back32bpp_;
  LayerParameter<Layer8bpp>& map8bpp_;
  LayerParameter<Layer8bpp>& back8bpp_;
  LayerParameter<Layer8bpp>& lightmap8bpp_;
  LayerParameter<Layer32bpp>& lut32bpp_;
  LayerParameter<Layer8bpp>& lut8bpp_;
};

class AnimateTexture32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "set the actual map32bpp or back32bpp of a material";
  static constexpr int kMaxFrames = 8;

  AnimateTexture32bpp();
  void execute(float value) override;

 private:
  SymbolParameter<Material>& material_;
  MoverParameter<int>& nbrFrames_;
  MoverParameter<int>& actualFrame_;
  LayerParameter<Layer32bpp>* frames_[kMaxFrames];
};
