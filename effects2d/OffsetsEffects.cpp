/*
 * Connects the offsets-table and colour-table effects to the kernels that do the pixel work. Each
 * constructor declares named parameters and keeps references to them; each execute fetches its
 * layers, evaluates its time-varying parameters at t, turns them into pixel positions or
 * displacement words, and passes raw pixel pointers with sizes to a kernel. Effects are linked
 * only through the layers they share: a reader plays whatever its offsets or colour table holds at
 * that moment, so the effect that fills the table has to run before it. The array at the end pairs
 * each effect class with its type name.
 */
#include "effects2d/OffsetsEffects.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "core/FloatConversion.h"
#include "effects2d/LookupTableKernels.h"
#include "effects2d/OffsetsKernels.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/pixels/RemapSpans.h"

namespace {
constexpr int kMapSide = 256;
constexpr const char* kOffsetsHelp = "32 bits offsets table (same dimensions than the screen)";

// Like the helpers below, hands the new parameter over to the effect and returns a reference,
// which the effect keeps as a member so that execute needs no lookup by name.
MoverParameter<float>& declareFloat(Modifier& effect, std::string_view name, float value) {
  return effect.declare(name, std::make_unique<MoverParameter<float>>(value));
}
MoverParameter<int>& declareInt(Modifier& effect, std::string_view name, int value) {
  return effect.declare(name, std::make_unique<MoverParameter<int>>(value));
}
MoverParameter<Vector2>& declareVector(Modifier& effect, std::string_view name) {
  return effect.declare(name, std::make_unique<MoverParameter<Vector2>>(0.0f, 0.0f));
}
// A switch is read through its value field, without a time, unlike the mover parameters.
BooleanParameter& declareSwitch(Modifier& effect, std::string_view name) {
  return effect.declare(name, std::make_unique<BooleanParameter>(false));
}
SymbolParameter<Palette>& declarePalette(Modifier& effect, std::string_view name) {
  return effect.declare(name, std::make_unique<SymbolParameter<Palette>>("default_symbol"));
}
// The table a reader walks: described as the screen-size offsets table.
LayerParameter<Layer32bpp>& declareOffsetsTable(Modifier& effect) {
  LayerParameter<Layer32bpp>& offsets = declareLayer<Layer32bpp>(effect, "offsets");
  offsets.setDescription(kOffsetsHelp);
  return offsets;
}
// A 256 x 256 map or colour table: any other size fails at the fetch.
template <class L>
LayerParameter<L>& declareSquare(Modifier& effect, std::string_view name) {
  // The colour-table kernels write 65,536 entries and take no size argument, so this fixed size is
  // what keeps them inside the layer.
  LayerParameter<L>& layer = declareLayer<L>(effect, name);
  layer.setSize(kMapSide, kMapSide);
  return layer;
}

// The centre pixel of a normalized coordinate: trunc((c + 1) * size * 0.5).
int centrePixel(float c, int size) { return truncToInt((static_cast<double>(c) + 1.0) * size * 0.5); }

uint32_t wordOf(const Vector2& d) { return displacementWord(d.x, d.y); }
}  // namespace

OffsetsTube::OffsetsTube()
    : offsets_(declareLayer<Layer32bpp>(*this, "offsets")),
      center_(declareVector(*this, "center")),
      radius_(declareFloat(*this, "radius", 1.0f)),
      depth_(declareInt(*this, "depth", 4096)),
      fov_(declareFloat(*this, "fov", 4.0f)) {}

// The centre is converted with the table's own width and height, so the same normalized value
// stays at the same relative place when the table's size changes.
void OffsetsTube::execute(float t) {
  Layer32bpp& table = offsets_.get();
  const Vector2 c = center_.get(t);
  const float radius = radius_.get(t);
  const float depth = static_cast<float>(depth_.get(t));
  const float fov = fov_.get(t);
  fillOffsetsTube(table.pixels, table.width, table.height, centrePixel(c.x, table.width),
                  centrePixel(c.y, table.height), radius, depth, fov);
}

OffsetsCouloir::OffsetsCouloir()
    : offsets_(declareLayer<Layer32bpp>(*this, "offsets")),
      center_(declareVector(*this, "center")),
      depth_(declareInt(*this, "depth", 4096)),
      fov_(declareFloat(*this, "fov", 4.0f)) {}

void OffsetsCouloir::execute(float t) {
  // Passed for both scale arguments of the kernel; this effect offers no parameter for it.
  constexpr float kWallScale = 256.0f;
  Layer32bpp& table = offsets_.get();
  const Vector2 c = center_.get(t);
  const float depth = static_cast<float>(depth_.get(t));
  const float fov = fov_.get(t);
  fillOffsetsCouloir(table.pixels, table.width, table.height, centrePixel(c.x, table.width),
                     centrePixel(c.y, table.height), kWallScale, kWallScale, depth, fov);
}

OffsetsRosace::OffsetsRosace()
    : offsets_(declareLayer<Layer32bpp>(*this, "offsets")),
      center_(declareVector(*this, "center")),
      amplitude_(declareFloat(*this, "amplitude", 1.0f)),
      frequency_(declareFloat(*this, "frequency", 1.0f)),
      radius_(declareFloat(*this, "radius", 1.0f)),
      depth_(declareInt(*this, "depth", 4096)),
      fov_(declareFloat(*this, "fov", 4.0f)) {}

void OffsetsRosace::execute(float t) {
  Layer32bpp& table = offsets_.get();
  const Vector2 c = center_.get(t);
  const float amplitude = amplitude_.get(t);
  const float frequency = frequency_.get(t);
  const float radius = radius_.get(t);
  const float depth = static_cast<float>(depth_.get(t));
  const float fov = fov_.get(t);
  // The kernel takes amplitude and frequency ahead of the radius, depth and fov arguments that the
  // plain tube also has. All five are floats, so the compiler would not notice a swap.
  fillOffsetsRosace(table.pixels, table.width, table.height, centrePixel(c.x, table.width),
                    centrePixel(c.y, table.height), amplitude, frequency, radius, depth, fov);
}

OffsetsSines::OffsetsSines()
    : offsets_(declareLayer<Layer32bpp>(*this, "offsets")),
      amplitudeH_(declareFloat(*this, "amplitudeH", 40.0f)),
      frequencyH_(declareFloat(*this, "frequencyH", 40.0f)),
      amplitudeV_(declareFloat(*this, "amplitudeV", 0.0001f)),
      frequencyV_(declareFloat(*this, "frequencyV", 0.0001f)) {}

void OffsetsSines::execute(float t) {
  Layer32bpp& table = offsets_.get();
  const float amplitudeH = amplitudeH_.get(t);
  const float frequencyH = frequencyH_.get(t);
  const float amplitudeV = amplitudeV_.get(t);
  const float frequencyV = frequencyV_.get(t);
  // The kernel wants both amplitudes first and then both frequencies, not the H and V pairs in
  // which the parameters are declared. All four are floats, so a wrong order would still compile.
  fillOffsetsSines(table.pixels, table.width, table.height, amplitudeH, amplitudeV, frequencyH, frequencyV);
}

OffsetsDrawing::OffsetsDrawing()
    : offsets_(declareLayer<Layer32bpp>(*this, "offsets")),
      offsetsX_(declareLayer<Layer8bpp>(*this, "offsetsX")),
      offsetsY_(declareLayer<Layer8bpp>(*this, "offsetsY")),
      pitch_(declareInt(*this, "pitch", 256)),
      relative_(declareSwitch(*this, "relative")) {}

void OffsetsDrawing::execute(float t) {
  Layer32bpp& table = offsets_.get();
  Layer8bpp& xBytes = offsetsX_.get();
  Layer8bpp& yBytes = offsetsY_.get();
  const int pitch = pitch_.get(t);
  // The drawings are read at the table's width: only the rows both hold.
  const int rows = std::min(table.height, commonRowCount(table.width, table, xBytes, yBytes));
  // Both kernels take the same arguments, with one width and one row count serving all three
  // buffers; the switch only decides which form of entry is written.
  if (relative_.value)
    fillOffsetsDrawingRelative(table.pixels, xBytes.pixels, yBytes.pixels, table.width, rows, pitch);
  else
    fillOffsetsDrawing(table.pixels, xBytes.pixels, yBytes.pixels, table.width, rows, pitch);
}

DynamicOffsets::DynamicOffsets()
    : offsets_(declareLayer<Layer32bpp>(*this, "offsets")),
      sourceOffsets_(declareLayer<Layer32bpp>(*this, "source_offsets")),
      position_(declareVector(*this, "position")),
      displacement_(declareVector(*this, "displacement")),
      additive_(declareSwitch(*this, "additive")) {}

void DynamicOffsets::execute(float t) {
  Layer32bpp& window = offsets_.get();
  Layer32bpp& source = sourceOffsets_.get();
  const Vector2 position = position_.get(t);
  const uint32_t word = wordOf(displacement_.get(t));
  const bool additive = additive_.value;
  // Row trunc(py) as a single-precision float, then the column truncated
  // after the addition (in double).
  const float rowStart = static_cast<float>(static_cast<double>(truncToInt(position.y)) * source.width);
  // With position (10.5, 3.9) and a source 640 wide, the row start is 3 * 640 = 1920 and the sum
  // 1930.5 becomes entry 1930. The fraction of y is dropped before the multiplication, so it never
  // shifts the window sideways.
  const int64_t wanted = truncToInt(static_cast<double>(rowStart) + position.x);
  // The window's last entry lies (rows - 1) * source width + width entries on.
  const int64_t span = static_cast<int64_t>(window.height - 1) * source.width + window.width;
  // The element count is made signed before the subtraction, so a source that is too small gives a
  // negative number instead of a huge one. A 320 x 200 window in a 640 x 480 source spans 199 *
  // 640 + 320 = 127,680 entries, leaving 179,520 as the last start: row 280, column 320.
  const int64_t lastStart = static_cast<int64_t>(source.elementCount()) - span;
  // Must come before the clamp, which requires its upper bound not to be below its lower one. The
  // window keeps its former contents.
  if (lastStart < 0) return;
  // The clamp limits the flat index, not the column. In a 640-wide source, a 320-wide window
  // starting at column 400 takes the end of each row from the beginning of the next source row.
  const size_t start = static_cast<size_t>(std::clamp<int64_t>(wanted, 0, lastStart));
  // Adding builds on what the window already holds, so running it again without refilling the
  // window accumulates; copying replaces the contents.
  if (additive)
    addOffsetsDisplaced(window.pixels, source.pixels + start, word, source.width, window.width, window.height);
  else
    copyOffsetsDisplaced(window.pixels, source.pixels + start, word, source.width, window.width, window.height);
}

Remapping32bpp::Remapping32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      offsets_(declareOffsetsTable(*this)),
      relative_(declareSwitch(*this, "relative")) {
  relative_.setDescription("the offsets map can contain relative offsets or absolute offsets");
}

void Remapping32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  Layer32bpp& offsets = offsets_.get();
  const bool relative = relative_.value;
  const size_t n = screen.elementCount();
  // Compares pixel counts, not shapes: a 320 x 200 source passes with a 200 x 320 screen. The
  // check comes before any write, so a mismatch leaves the screen as it was.
  if (offsets.elementCount() != n || source.elementCount() != n)
    throw error("Remapping32bpp: offsets table and source image must be the same size than screen");
  const int count = static_cast<int>(n);
  // The count goes in twice because the check above has made the source exactly as long as the
  // screen.
  if (relative) remapRelativeSpan(screen.pixels, source.pixels, offsets.pixels, count, count);
  else remapAbsoluteSpan(screen.pixels, source.pixels, offsets.pixels, count, count);
}

Tunnel32bpp::Tunnel32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      map_(declareLayer<Layer32bpp>(*this, "map")),
      offsets_(declareOffsetsTable(*this)),
      displacement_(declareVector(*this, "displacement")) {}

void Tunnel32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& map = map_.get();
  Layer32bpp& offsets = offsets_.get();
  const Vector2 d = displacement_.get(t);
  // Limits the work to pixels that both layers hold; if the table is shorter than the screen, the
  // rest of the screen is not drawn.
  const int count = commonElementCount(screen, offsets);
  // Both sides are tested because the texel form depends on rows of 256: a 512 x 128 map has as
  // many pixels but must take the other path.
  if (map.width == kMapSide && map.height == kMapSide) {
    remapSpan32(screen.pixels, map.pixels, offsets.pixels, wordOf(d), count);
    return;
  }
  // Any other map: no wrapping, entries (signed) from a base of whole pixels.
  const int64_t base = static_cast<int64_t>(truncToInt(d.y)) * map.width + truncToInt(d.x);
  // Each displacement component loses its fraction on its own, so scrolling moves by whole rows
  // and columns. For a map 320 wide and d = (5, 2) the base is 645, and an entry of 10 reads texel
  // 655.
  remapShiftedSpan(screen.pixels, map.pixels, offsets.pixels, static_cast<int>(base), count,
                   static_cast<int>(map.elementCount()));
}

Tunnel8bpp::Tunnel8bpp()
    : screen_(declareLayer<Layer8bpp>(*this, "screen")),
      map_(declareSquare<Layer8bpp>(*this, "map")),
      offsets_(declareOffsetsTable(*this)),
      displacement_(declareVector(*this, "displacement")) {
  // Keeps each component within one byte, which already reaches every column and row of the 256 x
  // 256 map.
  displacement_.min = Vector2(0.0f, 0.0f);
  displacement_.max = Vector2(255.0f, 255.0f);
}

void Tunnel8bpp::execute(float t) {
  Layer8bpp& screen = screen_.get();
  Layer8bpp& map = map_.get();
  Layer32bpp& offsets = offsets_.get();
  const uint32_t word = wordOf(displacement_.get(t));
  // No map size is passed: the map was declared square, so the 256 x 256 layout is settled at the
  // fetch.
  remapSpan8(screen.pixels, map.pixels, offsets.pixels, word, commonElementCount(screen, offsets));
}

TunnelLighted32bpp::TunnelLighted32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      map_(declareSquare<Layer8bpp>(*this, "map")),
      lightmap_(declareLayer<Layer8bpp>(*this, "lightmap")),
      lut_(declareSquare<Layer32bpp>(*this, "lut")),
      offsets_(declareOffsetsTable(*this)),
      displacement_(declareVector(*this, "displacement")) {}

void TunnelLighted32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer8bpp& light = lightmap_.get();
  Layer8bpp& map = map_.get();
  Layer32bpp& lut = lut_.get();
  Layer32bpp& offsets = offsets_.get();
  const uint32_t word = wordOf(displacement_.get(t));
  // The light map may have any size, so it counts toward the common length, while the map and
  // colour table are fixed at 256 x 256. Light 3 and texel 7 read entry 3 * 256 + 7 = 775; since
  // both indices are bytes, no pair can fall outside the table.
  remapLightedSpan(screen.pixels, map.pixels, offsets.pixels, light.pixels, lut.pixels, word,
                   commonElementCount(screen, offsets, light));
}

ShadingLut::ShadingLut()
    : lut_(declareSquare<Layer32bpp>(*this, "lut")),
      palette_(declarePalette(*this, "palette")),
      colorBegin_(declare("color_begin", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 0.0f))),
      colorEnd_(declare("color_end", std::make_unique<MoverParameter<Vector3>>(255.0f, 255.0f, 255.0f))) {}

// When TunnelLighted32bpp uses this table, the row is the light value: light 0 shows color_begin,
// 128 the palette colour itself, and 255 stops one step before color_end.
void ShadingLut::execute(float t) {
  Layer32bpp& lut = lut_.get();
  Palette& palette = palette_.get();
  const Vector3 begin = colorBegin_.get(t);
  const Vector3 end = colorEnd_.get(t);
  fillShadingLut(lut.pixels, palette.entries, Color32(begin.x, begin.y, begin.z), Color32(end.x, end.y, end.z));
}

ShadingLutPalette::ShadingLutPalette()
    : lut_(declareSquare<Layer32bpp>(*this, "lut")),
      paletteBegin_(declarePalette(*this, "palette_begin")),
      paletteEnd_(declarePalette(*this, "palette_end")) {}

void ShadingLutPalette::execute(float) {
  Layer32bpp& lut = lut_.get();
  // The first palette is indexed by row and the second by column, so swapping them would transpose
  // the table.
  fillShadingLutPalette(lut.pixels, paletteBegin_.get().entries, paletteEnd_.get().entries);
}

AlphaLut::AlphaLut()
    : lut_(declareSquare<Layer32bpp>(*this, "lut")),
      paletteBegin_(declarePalette(*this, "palette_begin")),
      paletteEnd_(declarePalette(*this, "palette_end")) {}

// Takes no time-varying input; the palettes are fetched again on each run, so the table follows
// their current entries.
void AlphaLut::execute(float) {
  Layer32bpp& lut = lut_.get();
  fillAlphaLut(lut.pixels, paletteBegin_.get().entries, paletteEnd_.get().entries);
}

namespace {
// An effect class is offered by offsetsEffectTypes only if it has a row here.
constexpr ResourceTypeEntry kOffsetsEffectTypes[] = {
    effectType<ShadingLut>("ShadingLut"),
    effectType<ShadingLutPalette>("ShadingLutPalette"),
    effectType<AlphaLut>("AlphaLut"),
    effectType<OffsetsTube>("OffsetsTube"),
    effectType<OffsetsCouloir>("OffsetsCouloir"),
    effectType<OffsetsRosace>("OffsetsRosace"),
    effectType<OffsetsSines>("OffsetsSines"),
    effectType<OffsetsDrawing>("OffsetsDrawing"),
    effectType<DynamicOffsets>("DynamicOffsets"),
    effectType<Remapping32bpp>("Remapping32bpp"),
    effectType<Tunnel32bpp>("Tunnel32bpp"),
    effectType<Tunnel8bpp>("Tunnel8bpp"),
    effectType<TunnelLighted32bpp>("TunnelLighted32bpp"),
};
}  // namespace

// The array has static storage, so the returned span stays valid after the call, and its length
// follows the number of rows.
std::span<const ResourceTypeEntry> offsetsEffectTypes() { return kOffsetsEffectTypes; }
