/*
 * Translates style keywords to styles and back by linear search of one table, and empties a
 * Material's layer place.
 */
#include "engine3d/objects/Material.h"

const MaterialStyleKeyword kMaterialStyleKeywords[13] = {
    {"texture32bpp", MaterialStyle::texture32bpp},
    {"texture32bppBlend", MaterialStyle::texture32bppBlend},
    {"offsets32bpp", MaterialStyle::offsets32bpp},
    {"textureAnysize32bpp", MaterialStyle::textureAnysize32bpp},
    {"texture8bpp", MaterialStyle::texture8bpp},
    {"gouraud8bpp", MaterialStyle::gouraud8bpp},
    {"gouraud32bpp", MaterialStyle::gouraud32bpp},
    {"textureGouraud32bpp", MaterialStyle::textureGouraud32bpp},
    {"flatColor32bpp", MaterialStyle::flatColor32bpp},
    {"flatPattern32bpp", MaterialStyle::flatPattern32bpp},
    {"flatColor8bpp", MaterialStyle::flatColor8bpp},
    {"flatPattern8bpp", MaterialStyle::flatPattern8bpp},
    {"dualTexture32bpp", MaterialStyle::dualTexture32bpp},
};

bool findMaterialStyle(std::string_view keyword, MaterialStyle& style) {
  for (const MaterialStyleKeyword& entry : kMaterialStyleKeywords)
    if (entry.keyword == keyword) {
      style = entry.style;
      return true;
    }
  // `style` is untouched on a miss, so it means something only after a true result.
  return false;
}

std::string_view materialStyleName(MaterialStyle style) {
  for (const MaterialStyleKeyword& entry : kMaterialStyleKeywords)
    if (entry.style == style) return entry.keyword;
  // Reached only by a value the table lacks, such as 13 cast to the enum; the view is empty.
  return {};
}

void MaterialLayer::release() {
  layer32_.release();
  layer8_.release();
  // A borrowed layer has no counted reference to give back, but left set it would still be
  // returned by layer32().
  borrowed32_ = nullptr;
}
