#pragma once
// What a polygon is drawn with: a style that picks the rasterizer, a render
// value, the doubleface and solid flags and up to three layers (map, back,
// lookup table). Held in place by its Repository resource ("Material");
// polygons point to it without owning it.
//
// The layers are Repository resources held with one counted reference each
// (MaterialLayer), so a layer a Material draws from cannot be destroyed under
// it; storing another layer in the same place releases the old one.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/HeldResource.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"

enum class MaterialStyle : int32_t {
  texture8bpp = 0,
  texture32bpp = 1,
  texture32bppBlend = 2,
  offsets32bpp = 3,
  textureAnysize32bpp = 4,
  dualTexture32bpp = 5,
  textureGouraud32bpp = 6,
  gouraud8bpp = 7,
  gouraud32bpp = 8,
  flatColor8bpp = 9,
  flatPattern8bpp = 10,
  flatColor32bpp = 11,
  flatPattern32bpp = 12,
};

struct MaterialStyleKeyword {
  std::string_view keyword;
  MaterialStyle style;
};
// The thirteen keywords in the order a style text is compared with them.
extern const MaterialStyleKeyword kMaterialStyleKeywords[13];
// The style of `keyword` (exact, case-sensitive), or false.
bool findMaterialStyle(std::string_view keyword, MaterialStyle& style);
// The keyword of a style.
std::string_view materialStyleName(MaterialStyle style);

// One layer place of a Material: empty, a Layer32bpp or a Layer8bpp.
class MaterialLayer {
 public:
  // Holds the named layer of type T (Layer32bpp or Layer8bpp) with a counted
  // reference, releasing what the place held; the Repository's not-found and
  // type-mismatch errors leave the place as it was.
  template <class T>
  void hold(const std::string& name);
  void release();
  // Points at a layer without a counted reference, for a Material whose owner
  // fetches the layer again before every draw (a sprite quad's own Material).
  void borrow(const Layer32bpp& layer) {
    release();
    borrowed32_ = &layer;
  }

  // The held (or borrowed) layer when it is of that type, else null.
  Layer32bpp* layer32() const { return borrowed32_ ? const_cast<Layer32bpp*>(borrowed32_) : layer32_.get(); }
  Layer8bpp* layer8() const { return layer8_.get(); }

 private:
  HeldResource<Layer32bpp> layer32_;
  HeldResource<Layer8bpp> layer8_;
  const Layer32bpp* borrowed32_ = nullptr;
};

template <>
inline void MaterialLayer::hold<Layer32bpp>(const std::string& name) {
  layer32_.hold(name);
  layer8_.release();
  borrowed32_ = nullptr;
}
template <>
inline void MaterialLayer::hold<Layer8bpp>(const std::string& name) {
  layer8_.hold(name);
  layer32_.release();
  borrowed32_ = nullptr;
}

class Material {
 public:
  MaterialStyle style = MaterialStyle::flatColor32bpp;
  int32_t render = 32;
  bool doubleface = false;  // back faces are flipped and kept
  bool solid = true;        // drawn in the depth-writing pass of a Z-buffer draw
  MaterialLayer map;        // texture map, offsets table or 32-bit pattern, by style
  MaterialLayer back;       // Layer8bpp: lightmap of dualTexture32bpp, pattern of flatPattern8bpp
  MaterialLayer lut;        // lookup table, Layer8bpp or Layer32bpp by style
};
