#pragma once
// The offsets-table family: the effects that fill offsets tables
// (OffsetsTube, OffsetsCouloir, OffsetsRosace, OffsetsSines, OffsetsDrawing),
// move and combine them (DynamicOffsets), fill 256 x 256 colour tables
// (ShadingLut, ShadingLutPalette, AlphaLut) and play a picture through a table
// every frame (Remapping32bpp, Tunnel32bpp, Tunnel8bpp, TunnelLighted32bpp).
//
// An offsets table is a Layer32bpp with one entry per screen pixel: texel
// form (v << 8 | u into a 256 x 256 map, moved by a displacement word, see
// layers/RemapSpans.h) or linear form (a pixel index of a same-size source,
// absolute or relative to the entry's own index).
//
// Every layer parameter takes sizes 1 to 8192 unless said otherwise and is
// checked at every fetch ("wrong Layer dimensions when aquiring <symbol>");
// maps and colour tables must be exactly 256 x 256. No parameter is an
// initializer. Effects that read several layers stay inside each of them:
// they work on the pixels (or whole rows) that all of them hold.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Palette.h"

// A round tunnel around `center` (normalized): `radius` turns of the map's
// 256 columns round the centre, depth curve depth / (r + fov).
class OffsetsTube final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "classical tunnel offset table";
  OffsetsTube();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& offsets_;
  MoverParameter<Vector2>& center_;
  MoverParameter<float>& radius_;
  MoverParameter<int>& depth_;
  MoverParameter<float>& fov_;
};

// A square corridor around `center`: four flat walls.
class OffsetsCouloir final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "square corridor offset table, four flat walls";
  OffsetsCouloir();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& offsets_;
  MoverParameter<Vector2>& center_;
  MoverParameter<int>& depth_;
  MoverParameter<float>& fov_;
};

// A tunnel whose wall waves with the angle (`amplitude`, `frequency`).
class OffsetsRosace final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "never tested weird tunnel";
  OffsetsRosace();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& offsets_;
  MoverParameter<Vector2>& center_;
  MoverParameter<float>& amplitude_;
  MoverParameter<float>& frequency_;
  MoverParameter<float>& radius_;
  MoverParameter<int>& depth_;
  MoverParameter<float>& fov_;
};

// A sine distortion, row by row.
class OffsetsSines final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "sinus disto";
  OffsetsSines();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& offsets_;
  MoverParameter<float>& amplitudeH_;
  MoverParameter<float>& frequencyH_;
  MoverParameter<float>& amplitudeV_;
  MoverParameter<float>& frequencyV_;
};

// A table drawn by hand as two 8-bit pictures of the columns (`offsetsX`)
// and rows (`offsetsY`), read where both hold whole rows of the table.
class OffsetsDrawing final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "combine two 8bpp offsetX and offsetY tables";
  OffsetsDrawing();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& offsets_;
  LayerParameter<Layer8bpp>& offsetsX_;
  LayerParameter<Layer8bpp>& offsetsY_;
  MoverParameter<int>& pitch_;
  BooleanParameter& relative_;
};

// A window of `offsets`' size out of `source_offsets` at `position` (in
// source entries), displaced by `displacement`, copied or added into
// `offsets`. The window's first entry is clamped so that the whole window
// (its rows in memory order) lies in the source; a source smaller than the
// window writes nothing.
class DynamicOffsets final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "combine visible portion of two offsets tables";
  DynamicOffsets();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& offsets_;
  LayerParameter<Layer32bpp>& sourceOffsets_;
  MoverParameter<Vector2>& position_;
  MoverParameter<Vector2>& displacement_;
  BooleanParameter& additive_;
};

// A static distortion of a same-size picture through a linear-form table.
// Throws "Remapping32bpp: offsets table and source image must be the same
// size than screen" unless the three pixel counts are equal; an entry that
// leads outside the source leaves its pixel as it was.
class Remapping32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "static distortion, use a fullscreen offsets table";
  Remapping32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& source_;
  LayerParameter<Layer32bpp>& offsets_;
  BooleanParameter& relative_;
};

// A 256 x 256 32-bit map scrolled through a texel-form table. A map of any
// other size is read without wrapping, at trunc(d.y) * map width + trunc(d.x)
// + entry; a pixel whose texel would lie outside the map is left as it was.
class Tunnel32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "dynamic distortion, use a fullscreen offsets table and a 256*256 texture map";
  Tunnel32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer32bpp>& map_;
  LayerParameter<Layer32bpp>& offsets_;
  MoverParameter<Vector2>& displacement_;
};

// The same on 8-bit layers; the displacement is limited to 0..255 per component.
class Tunnel8bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "dynamic distortion, use a fullscreen offsets table and a 256*256 texture map";
  Tunnel8bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer8bpp>& screen_;
  LayerParameter<Layer8bpp>& map_;
  LayerParameter<Layer32bpp>& offsets_;
  MoverParameter<Vector2>& displacement_;
};

// An 8-bit map scrolled through the table and lit by an 8-bit light map (read
// at the screen pixel, not displaced) through a 256 x 256 colour table:
// screen[i] = lut[light[i] * 256 + texel].
class TunnelLighted32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "lighted 8bpp*8bpp dynamic distortion";
  TunnelLighted32bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  LayerParameter<Layer8bpp>& map_;
  LayerParameter<Layer8bpp>& lightmap_;
  LayerParameter<Layer32bpp>& lut_;
  LayerParameter<Layer32bpp>& offsets_;
  MoverParameter<Vector2>& displacement_;
};

// Column c of `lut` shades palette entry c: from `color_begin` at row 0 to
// the palette colour at row 128 and on toward `color_end`.
class ShadingLut final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "blend/shading table for lighted warpers";
  ShadingLut();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& lut_;
  SymbolParameter<Palette>& palette_;
  MoverParameter<Vector3>& colorBegin_;
  MoverParameter<Vector3>& colorEnd_;
};

// Entry (r, c) of `lut`: per channel the low 8 bits of palette_begin[r] * palette_end[c].
class ShadingLutPalette final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "blend/shading table for lighted warpers";
  ShadingLutPalette();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& lut_;
  SymbolParameter<Palette>& paletteBegin_;
  SymbolParameter<Palette>& paletteEnd_;
};

// Column j of `lut`: from palette_begin[j] at row 0 toward palette_end[j].
class AlphaLut final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "blend/shading table for lighted warpers";
  AlphaLut();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& lut_;
  SymbolParameter<Palette>& paletteBegin_;
  SymbolParameter<Palette>& paletteEnd_;
};

// The family's rows.
std::span<const ResourceTypeEntry> offsetsEffectTypes();
