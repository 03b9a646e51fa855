#pragma once
// UpdateZbuffer: starts a new frame of depth values in the Zbuffer named by
// `zbuffer` (default "zbuffer"). Each execution adds 0x01000000 to the frame
// tag; the execution that finds 0x7F000000 sets the tag to 0 and clears every
// depth word instead, so the buffer is cleared once every 128 executions and
// words of a newer frame always compare above those left from older ones.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/SymbolParameter.h"
#include "layers/surfaces/Zbuffer.h"

class UpdateZbuffer final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "must update the zbuff before each new frame";

  UpdateZbuffer();
  void execute(float value) override;

 private:
  SymbolParameter<Zbuffer>& zbuffer_;
};

// The depth-buffer effects of the 3D family: UpdateZbuffer, FogZbuffer32bpp
// and Zbuffer2Alphamap (defined with the last two, DepthBufferEffects.cpp).
std::span<const ResourceTypeEntry> depthBufferEffectTypes();
