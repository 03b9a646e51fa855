#pragma once
// The effects that read a finished frame's depth buffer: FogZbuffer32bpp
// blends the screen toward a fog colour by each pixel's depth, and
// Zbuffer2Alphamap turns the depths into an 8-bit alpha map (bright near,
// dark far). Every fetch comes before the first write. Both work on the
// elements the layer and the depth layer both hold, so a depth buffer smaller
// than the target is never read past its end. Their row of the family table
// sits with UpdateZbuffer's in depthBufferEffectTypes().
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Zbuffer.h"

class FogZbuffer32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "use the zbuffer as depht table for a per pixel acurate fog effect";
  FogZbuffer32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;  // fetched and checked, never read
  SymbolParameter<Zbuffer>& zbuffer_;
  MoverParameter<Vector3>& color_;
};

class Zbuffer2Alphamap final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "convert the depth values un a 8bpp bitmap";
  Zbuffer2Alphamap();
  void execute(float value) override;

 private:
  LayerParameter<Layer8bpp>& alphamap_;
  SymbolParameter<Zbuffer>& zbuffer_;
};
