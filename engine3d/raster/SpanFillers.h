#pragma once
// The span fillers: each turns one SpanRecord, a horizontal run of pixels
// with the start values and x-gradients of four attributes and 1/z, into
// pixels through the inner loops (SpanLoops.h). The texture fillers divide
// by 1/z once every 16 pixels and step linearly in between; the gouraud
// fillers divide at the span's two ends; the flat fillers fill or combine.
//
// Each filler has three entries: fill (no depth buffer), fillTestDepth and
// fillWriteDepth (the span split into runs hidden by the depth buffer, which
// are skipped before any texel is read, and visible runs, which are filled;
// the second also stores the visible runs' depth words). The two
// depth-tested entries are one body (fillDepthTested), inlined where the
// rasterizer hands a span on.
//
// 16.16 map coordinates of the 256-wide maps are reduced modulo 256 texels
// before they become integers, so scrolled or large coordinates wrap as the
// map does; every other conversion saturates (core/FloatConversion.h), and
// the shades (gouraud colours, intensities) are then held to 0..255 pixel by
// pixel (heldShadeRuns). Where the 1/z at the end of a 16-pixel block is not
// above 0 (a short span on a steep plane), the step aims at the block's last
// pixel instead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine3d/raster/DepthRuns.h"
#include "engine3d/raster/DrawStyle.h"
#include "engine3d/raster/SpanLoops.h"
#include "layers/surfaces/Window.h"

enum class DepthMode { None, TestAndWrite, TestOnly };

struct SpanRecord;
struct DrawSettings;
// A filler entry for every span of one polygon.
using SpanFill = void (*)(SpanRecord& span, const DrawSettings& settings);

// One span, filled by the rasterizer for every span and advanced by the
// depth-tested entries.
struct SpanRecord {
  uint32_t* depth = nullptr;  // depth word of the first pixel (Z-buffer draw)
  float a[4] = {};            // attributes at the first pixel
  float w = 0.0f;             // 1/z at the first pixel
  float g[4] = {};            // change per pixel to the right
  float gw = 0.0f;
  int count = 0;              // pixels, at least 1
  const DrawStyle* style = nullptr;
  void* destination = nullptr;    // first pixel (bytes for the 8-bit fillers)
  const void* pattern = nullptr;  // flat pattern styles: pattern element at the same index
  uint32_t colour = 0;            // flat colour styles
  // Set once per polygon by the filler's prepare: the whole-span twin of
  // the texture loop.
  TextureBlocksLoop textureBlocks = nullptr;
};

// What a draw sets before it hands polygons over.
struct DrawSettings {
  uint8_t* destination = nullptr;   // first byte of the target layer
  uint32_t* depthBuffer = nullptr;  // first depth word, or none
  int pitch = 0;                    // target width in pixels
  PixelRect clip;                   // rows and columns drawn: the window's part inside the target
  PixelBounds target;               // the target's pixels, for the offsets loop
  DepthMode depthMode = DepthMode::None;
  uint32_t frameTag = 0;
  TextureLoop textureLoop = nullptr;  // TextureSpanFiller
  AnysizeLoop anysizeLoop = nullptr;  // TextureAnysizeSpanFiller
  GouraudLoop gouraudLoop = nullptr;  // GouraudSpanFiller
};

// Attribute masks: bit k for a_k.
constexpr unsigned kAttrUV = 0b0011, kAttrAll = 0b1111, kAttrIntensity = 0b0100, kAttrColour = 0b0111, kAttrNone = 0;

// A filler's destination unit in bytes, the attributes it steps and, of
// those, the ones that carry a per-vertex shade (colour channels or an
// intensity, never a map coordinate): a polygon of four or more corners whose
// shades do not lie on one plane is drawn as its fan of triangles. Every
// filler has fill, the definition, and prepare, called once per polygon
// with the record's style set: it returns the entry for the polygon's spans
// (fill itself on the reference path; elsewhere a twin that fills whole spans
// with the style's loop and render value decided once, giving the same
// pixels).
template <int kBytes, unsigned kStepped, unsigned kShades = kAttrNone>
struct FillerShape {
  static constexpr int kPixelBytes = kBytes;
  static constexpr unsigned kAttributes = kStepped;
  static constexpr unsigned kShaded = kShades;
};

struct TextureSpanFiller : FillerShape<4, kAttrUV> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};
struct Texture8SpanFiller : FillerShape<1, kAttrUV> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};
struct TextureBlendSpanFiller : FillerShape<4, kAttrUV> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};
struct TextureAnysizeSpanFiller : FillerShape<4, kAttrUV> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};
struct DualTextureSpanFiller : FillerShape<4, kAttrAll> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};
struct TextureGouraudSpanFiller : FillerShape<4, kAttrAll, kAttrIntensity> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};
struct GouraudSpanFiller : FillerShape<4, kAttrAll, kAttrColour> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};
struct Gouraud8SpanFiller : FillerShape<1, kAttrIntensity, kAttrIntensity> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};
struct FlatSpanFiller : FillerShape<4, kAttrNone> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};
struct Flat8SpanFiller : FillerShape<1, kAttrNone> {
  static void fill(SpanRecord& span, const DrawSettings& settings);
  static SpanFill prepare(SpanRecord& span, const DrawSettings& settings);
};

// Moves the record n pixels to the right: destination, pattern and depth
// pointer, w and the attributes the filler uses.
template <class Filler>
void advanceSpan(SpanRecord& span, int n) {
  span.destination = static_cast<uint8_t*>(span.destination) + static_cast<ptrdiff_t>(n) * Filler::kPixelBytes;
  if (span.pattern)
    span.pattern = static_cast<const uint8_t*>(span.pattern) + static_cast<ptrdiff_t>(n) * Filler::kPixelBytes;
  span.depth += n;
  const float steps = static_cast<float>(n);
  span.w += steps * span.gw;
  for (int k = 0; k < 4; ++k)
    if (Filler::kAttributes & (1u << k)) span.a[k] += steps * span.g[k];
}

// The flat fillers' entry for flatColor32bpp with render 32 off the
// reference path (FlatSpanFiller::prepare gives it): the colour stored
// over the span.
void flatColourFill(SpanRecord& span, const DrawSettings& settings);

// fillTestDepth (kWrite false) and fillWriteDepth (kWrite true), each
// visible run drawn by `fill` (Filler::fill by default). Inline: the
// rasterizer hands every span of a Z-buffer draw to it.
template <class Filler, bool kWrite>
__attribute__((always_inline)) inline void fillDepthTested(SpanRecord& span, const DrawSettings& settings,
                                                           SpanFill fill) {
  // The helpers' steps: the first part taken anew wherever the record has
  // moved, the step (gw stays) once.
  int remaining = span.count;
  const int64_t step = depthPart(span.gw);
  DepthSteps steps{depthPart(span.w), step};
  // A flat colour span has the colour stored with the depth words of the
  // visible runs the leading runs find, in the same pass.
  const bool colourRuns = kWrite && std::is_same_v<Filler, FlatSpanFiller> && fill == &flatColourFill;
  for (;;) {
    // The hidden run and, when there is none, the visible one in one call;
    // after a hidden run the visible one is taken at the moved record.
    const LeadingRun leading =
        colourRuns ? leadingRunWriteColour(steps, span.depth, static_cast<uint32_t*>(span.destination), span.colour,
                                           remaining, settings.frameTag)
        : kWrite   ? leadingRunWrite(steps, span.depth, remaining, settings.frameTag)
                   : leadingRun(steps, span.depth, remaining, settings.frameTag);
    int n = leading.hidden;
    remaining -= n;
    if (remaining <= 0) return;
    if (n > 0) {
      advanceSpan<Filler>(span, n);
      steps.first = depthPart(span.w);
      n = kWrite ? visibleRunWrite(steps, span.depth, remaining, settings.frameTag)
                 : visibleRun(steps, span.depth, remaining, settings.frameTag);
    } else {
      n = leading.visible;
    }
    if (n == 0) n = 1;
    if (!colourRuns || leading.visible == 0) {
      span.count = n;
      fill(span, settings);
    }
    remaining -= n;
    if (remaining <= 0) return;
    advanceSpan<Filler>(span, n);
    steps.first = depthPart(span.w);
  }
}

template <class Filler, bool kWrite>
void fillDepthTested(SpanRecord& span, const DrawSettings& settings) {
  fillDepthTested<Filler, kWrite>(span, settings, &Filler::fill);
}

template <class Filler>
void fillTestDepth(SpanRecord& span, const DrawSettings& settings) {
  fillDepthTested<Filler, false>(span, settings);
}
template <class Filler>
void fillWriteDepth(SpanRecord& span, const DrawSettings& settings) {
  fillDepthTested<Filler, true>(span, settings);
}

// A run of shades in 16.16 (value + k step for pixel k, the words read as
// signed) cut where a shade of kAttributes (bit k for shade k) crosses 0 or
// 255.99998 (0xFFFFFF), `run(values, steps, offset, pixels)` called for each
// piece in order: a shade that lies outside that range all along a piece is
// held at the nearer end with step 0, one inside it keeps its value and
// step. So pixel k takes each shade clamped to 0..0xFFFFFF: its integer part
// never wraps and never carries into the next channel. A run whose shades
// stay inside, the usual case, is handed on whole, unchanged.
// Whether every shade of kAttributes stays inside 0..0xFFFFFF over the
// `count` pixels of a run (its first and last pixels are).
template <unsigned kAttributes>
bool shadesStayInside(const uint32_t* values, const uint32_t* steps, int count) {
  constexpr int64_t kTop = 0xFFFFFF;
  for (int k = 0; k < 4; ++k) {
    if (!(kAttributes & (1u << k))) continue;
    const int64_t first = static_cast<int32_t>(values[k]);
    const int64_t last = first + static_cast<int64_t>(count - 1) * static_cast<int32_t>(steps[k]);
    if (first < 0 || first > kTop || last < 0 || last > kTop) return false;
  }
  return true;
}

template <unsigned kAttributes, class Run>
void heldShadeRuns(const uint32_t* values, const uint32_t* steps, int count, Run run) {
  constexpr int64_t kTop = 0xFFFFFF;
  if (shadesStayInside<kAttributes>(values, steps, count)) return run(values, steps, 0, count);
  // The pixels where a shade enters or leaves the range: the first k with
  // v + k s >= bound, for s > 0.
  auto firstReaching = [](int64_t v, int64_t s, int64_t bound) { return v >= bound ? 0 : (bound - v + s - 1) / s; };
  int64_t cuts[10] = {0};  // 0, two per shade, the count
  int held = 1;
  for (int k = 0; k < 4; ++k) {
    if (!(kAttributes & (1u << k))) continue;
    const int64_t v = static_cast<int32_t>(values[k]), s = static_cast<int32_t>(steps[k]);
    if (s == 0) continue;
    const int64_t enters = s > 0 ? firstReaching(v, s, 0) : firstReaching(-v, -s, -kTop);
    const int64_t leaves = s > 0 ? firstReaching(v, s, kTop + 1) : firstReaching(-v, -s, 1);
    for (int64_t cut : {enters, leaves})
      if (cut > 0 && cut < count) cuts[held++] = cut;
  }
  for (int i = 2; i < held; ++i)  // in order (at most eight)
    for (int j = i; j > 1 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);
  cuts[held] = count;
  for (int piece = 0; piece < held; ++piece) {
    const int64_t from = cuts[piece], to = cuts[piece + 1];
    if (to <= from) continue;
    uint32_t pieceValues[4] = {}, pieceSteps[4] = {};
    for (int k = 0; k < 4; ++k) {
      if (!(kAttributes & (1u << k))) continue;
      const int64_t s = static_cast<int32_t>(steps[k]);
      const int64_t value = static_cast<int32_t>(values[k]) + from * s;
      pieceValues[k] = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, kTop));
      pieceSteps[k] = value < 0 || value > kTop ? 0u : static_cast<uint32_t>(s);
    }
    run(pieceValues, pieceSteps, static_cast<int>(from), static_cast<int>(to - from));
  }
}

// The 16.16 word of a 256-wide map coordinate (value in 16.16 as a float):
// reduced modulo 256 texels first (0 .. 0xFFFFFF), 0 for a value that is not
// finite.
uint32_t wrappedFixed256(float value);
