/*
 * Fills a material record from script parameters: one effect sets the style, the flags and the
 * layers that style needs, the other swaps the map for one of several frames. Layers are handed to
 * the material by symbol after a fetch has checked them. The frame swap depends on the style
 * already in the material and replaces the map that SetMaterial stored, so it belongs after
 * SetMaterial.
 */
#include "engine3d/effects/MaterialEffects.h"

#include <memory>
#include <string>

#include "core/Error.h"
#include "core/ErrorContext.h"

namespace {

constexpr const char* kDefaultLayer = "default_layer_symbol";

std::unique_ptr<SymbolParameter<Material>> materialParameter() {
  auto parameter = std::make_unique<SymbolParameter<Material>>("default_symbol");
  parameter->setDescription("symbol to the affected Material");
  return parameter;
}

// With exactly256 the parameter itself carries the 256 x 256 requirement, so the check happens in
// its own fetch.
template <class T>
std::unique_ptr<LayerParameter<T>> layerParameter(bool exactly256) {
  auto parameter = std::make_unique<LayerParameter<T>>(kDefaultLayer);
  if (exactly256) parameter->setSize(256, 256);
  return parameter;
}

// Fetches the parameter's layer with its size check, then holds it in `place`.
template <class T>
void store(MaterialLayer& place, LayerParameter<T>& parameter) {
  // The result is dropped; the call is here so that a bad layer throws before the material's slot
  // is changed.
  parameter.get();
  place.template hold<T>(parameter.symbol());
}

}  // namespace

SetMaterial::SetMaterial()
    : material_(declare("material", materialParameter())),
      style_(declare("style", std::make_unique<StringParameter>("flatColor32bpp"))),
      render_(declare("render", std::make_unique<MoverParameter<int>>(32))),
      doubleface_(declare("doubleface", std::make_unique<BooleanParameter>(false))),
      solid_(declare("solid", std::make_unique<BooleanParameter>(true))),
      map32bpp_(declare("map32bpp", layerParameter<Layer32bpp>(true))),
      back32bpp_(declare("back32bpp", layerParameter<Layer32bpp>(false))),
      map8bpp_(declare("map8bpp", layerParameter<Layer8bpp>(true))),
      back8bpp_(declare("back8bpp", layerParameter<Layer8bpp>(false))),
      lightmap8bpp_(declare("lightmap8bpp", layerParameter<Layer8bpp>(true))),
      lut32bpp_(declare("lut32bpp", layerParameter<Layer32bpp>(true))),
      lut8bpp_(declare("lut8bpp", layerParameter<Layer8bpp>(true))) {}

void SetMaterial::execute(float value) {
  Material& material = material_.get();
  MaterialStyle style;
  // The keyword is looked up on each execution, and into a local, so an unknown one leaves the
  // material as it was.
  if (!findMaterialStyle(style_.value, style)) throw error("wrong Material::style keyword : " + style_.value);
  material.style = style;
  material.doubleface = doubleface_.value;
  material.render = render_.get(value);
  material.solid = solid_.value;
  // Slots that the chosen style does not fill keep the layer an earlier execution put there. A new
  // style needs its own case here, since there is no default to catch it.
  switch (style) {
    case MaterialStyle::texture8bpp:
      store(material.map, map8bpp_);
      break;
    case MaterialStyle::texture32bpp:
    case MaterialStyle::offsets32bpp:
      store(material.map, map32bpp_);
      break;
    case MaterialStyle::texture32bppBlend:
      store(material.map, map32bpp_);
      // The lut slot takes an 8-bit layer for this style but a 32-bit one for the dual and gouraud
      // textures, so whoever reads it has to go by the style.
      store(material.lut, lut8bpp_);
      break;
    case MaterialStyle::textureAnysize32bpp:
    case MaterialStyle::flatPattern32bpp:
      // The layer comes from back32bpp because that parameter has no size requirement, yet it is
      // stored in the map slot, where AnimateTexture32bpp also puts its frames for these styles.
      store(material.map, back32bpp_);
      break;
    case MaterialStyle::dualTexture32bpp:
      store(material.map, map8bpp_);
      store(material.back, lightmap8bpp_);
      store(material.lut, lut32bpp_);
      break;
    case MaterialStyle::textureGouraud32bpp:
      store(material.map, map8bpp_);
      store(material.lut, lut32bpp_);
      break;
    case MaterialStyle::flatPattern8bpp:
      // Unlike the 32-bit pattern, the 8-bit one goes into the back slot.
      store(material.back, back8bpp_);
      break;
    case MaterialStyle::gouraud8bpp:
    case MaterialStyle::gouraud32bpp:
    case MaterialStyle::flatColor8bpp:
    case MaterialStyle::flatColor32bpp:
      break;
  }
}

AnimateTexture32bpp::AnimateTexture32bpp()
    : material_(declare("material", materialParameter())),
      nbrFrames_(declare("nbr_frames", std::make_unique<MoverParameter<int>>(1))),
      actualFrame_(declare("actual_frame", std::make_unique<MoverParameter<int>>(1))) {
  nbrFrames_.setDescription("number of frames");
  nbrFrames_.min = 1;
  nbrFrames_.max = kMaxFrames;
  // The array counts from 0 and the script names from 1, so frames_[0] is "frame1" and frames_[7]
  // is "frame8".
  for (int k = 0; k < kMaxFrames; ++k)
    frames_[k] = &declare("frame" + std::to_string(k + 1), layerParameter<Layer32bpp>(false));
}

void AnimateTexture32bpp::execute(float value) {
  Material& material = material_.get();
  const int n = nbrFrames_.get(value);
  // Counts from 0 and wraps: with nbr_frames at 4, 0 picks frame1, 3 picks frame4 and 4 picks
  // frame1 again.
  const int a = actualFrame_.get(value);
  // The size rule depends on the material's style, which is known only now, so the frame
  // parameters are declared without one and the check is made below.
  bool exactly256 = false;
  switch (material.style) {
    case MaterialStyle::texture32bpp:
    case MaterialStyle::texture32bppBlend:
    case MaterialStyle::offsets32bpp:
      exactly256 = true;
      break;
    case MaterialStyle::textureAnysize32bpp:
    case MaterialStyle::flatPattern32bpp:
      break;
    default:
      return;
  }
  // n is at least 1 (its range) and at most 8, so k lies in -7 .. 7.
  const int k = a % n;
  if (k < 0) {
    aquire("frame" + std::string(1, static_cast<char>('1' + k)));  // throws: no such frame
    return;
  }
  // k is below n here, and n is at most kMaxFrames, so the index stays inside the array. Only the
  // chosen frame is fetched; the others may name nothing.
  LayerParameter<Layer32bpp>& frame = *frames_[k];
  const Layer32bpp& layer = frame.get();
  if (exactly256 && (layer.width != 256 || layer.height != 256))
    refuseParameterValue("wrong Layer dimensions when aquiring " + frame.symbol(), frame);
  material.map.hold<Layer32bpp>(frame.symbol());
}
