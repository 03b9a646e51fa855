#pragma once
// What the polygon draws read of a polygon's Material, resolved once per
// polygon: the style, the render value, the solid flag and the layers its
// style reads. Every layer is checked here for the kind and size the style
// needs (256 x 256 for maps and tables, at least one texel for an any-size
// map or a pattern); a Material that lacks one, or holds one of another kind
// or size, resolves to a style that draws nothing. Patterns are checked
// against the target by the draw, which knows it.
#include <cstddef>
#include <cstdint>

#include "engine3d/objects/Material.h"

class Layer;

struct DrawStyle {
  bool draws = false;  // false: nothing of the polygon is drawn
  MaterialStyle style = MaterialStyle::flatColor32bpp;
  int32_t render = 32;
  bool solid = true;
  // The 32-bit map (texture, offsets table, any-size map or pattern).
  const uint32_t* map32 = nullptr;
  int32_t mapWidth = 0;
  int32_t mapHeight = 0;
  const uint8_t* map8 = nullptr;
  // The 8-bit second layer: lightmap, or the flatPattern8bpp pattern.
  const uint8_t* back8 = nullptr;
  const uint8_t* lut8 = nullptr;
  const uint32_t* lut32 = nullptr;
  // Elements of the pattern layer (flat pattern styles).
  size_t patternElements = 0;
};

// The style number `style` (0..12; any other number draws nothing) with the
// given layers (any may be null), checked as above.
DrawStyle resolveDrawStyle(int32_t style, int32_t render, bool solid, const Layer* map, const Layer* back,
                           const Layer* lut);

// How a draw finds the style of a polygon's Material.
using DrawStyleLookup = DrawStyle (*)(const Material* material);
// The Material's own fields through resolveDrawStyle; a null Material draws nothing.
DrawStyle materialDrawStyle(const Material* material);
