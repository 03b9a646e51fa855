#pragma once
// MeshDisplacer: shapes a target Mesh from a height map. Each target vertex
// gets the matching source vertex's position times (h - 128) * intensity,
// h being the map byte under the source vertex's (u, v); then the target's
// normals are recomputed. The source is only read, so running it every frame
// never drifts. Only positions and normals of the target change.
//
// The map is addressed by the fractional parts of u and v: a negative one
// wraps into the map (u = -0.25 reads like 0.75), a NaN reads column or row 0,
// and column and row never pass W - 1 and H - 1. The loop runs over the
// smaller of the two vertex counts; extra target vertices keep their place.
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"

class MeshDisplacer final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "displacement mapping";

  MeshDisplacer();
  void execute(float time) override;

 private:
  SymbolParameter<Mesh>& mesh_;
  SymbolParameter<Mesh>& source_;
  LayerParameter<Layer8bpp>& map_;
  MoverParameter<float>& intensity_;
};

// The map index (0 to size - 1) of a coordinate in map units: its fractional
// part, wrapped into [0, 1) when negative, times size.
int mapIndexOf(float coordinate, int size);
