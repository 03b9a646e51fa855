#pragma once
// What the polygon draws read of a polygon's Material, resolved once per
// polygon: the style number, the render value, the solid flag and the
// layers its style reads. Every layer is checked here for the size the
// style needs (256 x 256 for maps and tables, at least one texel for an
// any-size map); a Material that lacks one, or holds one of another size,
// resolves to a style that draws nothing. Patterns are checked against the
// target by the draw, which knows it.
#include <cstddef>
#include <cstdint>

class Layer;
class Layer8bpp;
class Material;

namespace drawstyle {
// The style numbers of the Material keywords.
enum : int32_t {
  kTexture8bpp = 0,
  kTexture32bpp = 1,
  kTexture32bppBlend = 2,
  kOffsets32bpp = 3,
  kTextureAnysize32bpp = 4,
  kDualTexture32bpp = 5,
  kTextureGouraud32bpp = 6,
  kGouraud8bpp = 7,
  kGouraud32bpp = 8,
  kFlatColor8bpp = 9,
  kFlatPattern8bpp = 10,
  kFlatColor32bpp = 11,
  kFlatPattern32bpp = 12,
  kStyleCount = 13,
  kDrawsNothing = -1,
};
}  // namespace drawstyle

struct DrawStyle {
  int32_t style = drawstyle::kDrawsNothing;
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

// The style of `style` with the given layers (any may be null), checked as
// above: what a Material's fields resolve to.
DrawStyle resolveDrawStyle(int32_t style, int32_t render, bool solid, const Layer* map, const Layer* back,
                           const Layer* lut);

// How a draw finds the style of a polygon's Material.
using DrawStyleLookup = DrawStyle (*)(const Material* material);
// The Material's own fields through resolveDrawStyle.
DrawStyle materialDrawStyle(const Material* material);
