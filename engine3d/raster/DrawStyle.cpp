/*
 * Turns a style number and up to three layers into the bare pixel pointers a polygon draw reads. A
 * table row per style names the layers it needs; each is cast to its pixel depth, checked for size
 * and handed on as a borrowed pointer, or as null when it fails. One needed layer that fails
 * leaves the result marked as drawing nothing. The Material entry only unpacks its fields into the
 * same resolver.
 */
#include "engine3d/raster/DrawStyle.h"

#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"

namespace {

bool is256(const Layer* layer) { return layer && layer->width == 256 && layer->height == 256; }

// The cast gives null for a null layer as well as for one of another kind, so one test covers
// both.
const uint32_t* pixels32(const Layer* layer, bool need256) {
  const auto* l = dynamic_cast<const Layer32bpp*>(layer);
  if (!l || (need256 && !is256(l)) || l->elementCount() == 0) return nullptr;
  return l->pixels;
}

const uint8_t* pixels8(const Layer* layer, bool need256) {
  const auto* l = dynamic_cast<const Layer8bpp*>(layer);
  if (!l || (need256 && !is256(l)) || l->elementCount() == 0) return nullptr;
  return l->pixels;
}

// Which layers each style reads.
struct StyleNeeds {
  bool map32, map8, anysizeMap, pattern32, back8, pattern8, lut8, lut32;
};
constexpr int kStyleCount = 13;
// Indexed by the style number, so the rows must stay in the order of the MaterialStyle values. An
// empty row needs no layer and is always complete.
constexpr StyleNeeds kNeeds[kStyleCount] = {
    /* texture8bpp */ {false, true, false, false, false, false, false, false},
    /* texture32bpp */ {true, false, false, false, false, false, false, false},
    /* texture32bppBlend */ {true, false, false, false, false, false, true, false},
    /* offsets32bpp */ {true, false, false, false, false, false, false, false},
    /* textureAnysize32bpp */ {false, false, true, false, false, false, false, false},
    /* dualTexture32bpp */ {false, true, false, false, true, false, false, true},
    /* textureGouraud32bpp */ {false, true, false, false, false, false, false, true},
    /* gouraud8bpp */ {},
    /* gouraud32bpp */ {},
    /* flatColor8bpp */ {},
    /* flatPattern8bpp */ {false, false, false, false, false, true, false, false},
    /* flatColor32bpp */ {},
    /* flatPattern32bpp */ {false, false, false, true, false, false, false, false},
};

}  // namespace

DrawStyle resolveDrawStyle(int32_t style, int32_t render, bool solid, const Layer* map, const Layer* back,
                           const Layer* lut) {
  DrawStyle out;
  out.render = render;
  out.solid = solid;
  // Returns before the table is indexed, with draws still false.
  if (style < 0 || style >= kStyleCount) return out;
  out.style = static_cast<MaterialStyle>(style);
  const StyleNeeds& needs = kNeeds[style];
  bool complete = true;
  // A layer the style doesn't want gives null and leaves `complete` alone; a wanted one that is
  // null clears it.
  auto need = [&complete](bool wanted, const auto* pixels) {
    if (wanted && !pixels) complete = false;
    return wanted ? pixels : nullptr;
  };
  out.map32 = need(needs.map32, pixels32(map, true));
  // No row sets map32 together with either of these flags, so this replaces only a null.
  if (needs.anysizeMap || needs.pattern32) out.map32 = need(true, pixels32(map, false));
  if (out.map32) {
    out.mapWidth = map->width;
    out.mapHeight = map->height;
  }
  out.map8 = need(needs.map8, pixels8(map, true));
  out.back8 = need(needs.back8, pixels8(back, true));
  if (needs.pattern8) out.back8 = need(true, pixels8(back, false));
  // The null test is needed because resolving goes on after a missing layer.
  if (needs.pattern32) out.patternElements = map ? map->elementCount() : 0;
  if (needs.pattern8) out.patternElements = back ? back->elementCount() : 0;
  out.lut8 = need(needs.lut8, pixels8(lut, true));
  out.lut32 = need(needs.lut32, pixels32(lut, true));
  // Some pointers may be set even when this is false, so draws has to be tested first.
  out.draws = complete;
  return out;
}

namespace {
const Layer* heldLayer(const MaterialLayer& place) {
  if (const Layer32bpp* layer = place.layer32()) return layer;
  return place.layer8();
}
}  // namespace

DrawStyle materialDrawStyle(const Material* material) {
  if (!material) return DrawStyle{};
  return resolveDrawStyle(static_cast<int32_t>(material->style), material->render, material->solid,
                          heldLayer(material->map), heldLayer(material->back), heldLayer(material->lut));
}
