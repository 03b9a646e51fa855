/*
 * Binds the pixel filters to the effect system. Each constructor declares its parameters on the
 * effect and keeps the returned references; each execute resolves them for the current frame and
 * works directly on the screen's pixels. Most filters then hand raw pointers to a kernel, with a
 * count limited to what the layers share wherever a second layer is read. The highlight filter
 * instead scans the screen itself and draws a sprite at the places it found. The table at the end
 * ties each class to its type name.
 */
#include "effects2d/PixelFilters.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "layers/drawing/Sprite.h"
#include "layers/effects/LayerEffectParameters.h"

namespace {
LayerParameter<Layer32bpp>& declareScreen(Modifier& effect) { return declareLayer<Layer32bpp>(effect, "screen", "screen"); }

// The effect takes ownership of the parameter; the limits are then set through the reference that
// declare returns, which the filter keeps as a member.
MoverParameter<int>& declareRadius(Modifier& effect, std::string_view name, int value) {
  auto& radius = effect.declare(name, std::make_unique<MoverParameter<int>>(value));
  radius.min = 0;
  radius.max = 16;
  return radius;
}
}  // namespace

FuzzifyFilter32bpp::FuzzifyFilter32bpp()
    : screen_(declareScreen(*this)),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      min_(declareRadius(*this, "min", 0)),
      max_(declareRadius(*this, "max", 8)) {}

void FuzzifyFilter32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  const int minRadius = min_.get(t);
  const int maxRadius = max_.get(t);
  // Rebuilt on every run, before the pixels are read through it, because both radii can move with
  // t and the screen's width can differ between runs.
  buildScrambleTable(table_, screen.width, minRadius, maxRadius);
  scramblePixels(screen.pixels, source.pixels, commonElementCount(screen, source), table_);
}

PixelizeFilter32bpp::PixelizeFilter32bpp()
    : screen_(declareScreen(*this)),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      pattern_(declareLayer<Layer8bpp>(*this, "pattern")) {}

void PixelizeFilter32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  Layer8bpp& pattern = pattern_.get();
  // The screen's width serves as the pitch of all three layers, and the limit is in whole rows:
  // with a screen 100 wide, a pattern of 250 pixels allows 2 rows.
  pixelize({screen.pixels, source.pixels, pattern.pixels, screen.width,
            commonRowCount(screen.width, screen, source, pattern)});
}

namespace {
// Words are matched exactly, case included. A new word belongs here and in the description string
// set by the constructor, which repeats the list by hand.
constexpr std::pair<std::string_view, ChannelFilter> kChannelFilterWords[] = {
    {"swapBGR", ChannelFilter::SwapBGR},       {"swapRBG", ChannelFilter::SwapRBG},
    {"invertRGB", ChannelFilter::InvertRGB},   {"invertR", ChannelFilter::InvertR},
    {"invertG", ChannelFilter::InvertG},       {"invertB", ChannelFilter::InvertB},
    {"desaturate", ChannelFilter::Desaturate}, {"invert_desaturate", ChannelFilter::InvertDesaturate},
};
}  // namespace

ColorFilter32bpp::ColorFilter32bpp()
    : screen_(declareScreen(*this)),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      type_(declare("type", std::make_unique<StringParameter>("swapBGR"))) {
  type_.setDescription("swapBGR|swapRBG|invertRGB|invertR|invertG|invertB|desaturate|invert_desaturate");
}

void ColorFilter32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  const std::string& word = type_.value;
  // The word is looked up at each run, so a changed value takes effect on the next one. The first
  // match returns, and the throw is reached only when no name fits.
  for (const auto& [name, filter] : kChannelFilterWords)
    if (word == name) return channelFilter(screen.pixels, source.pixels, commonElementCount(screen, source), filter);
  throw error("ColorFilter32bpp: wrong type name: " + word);
}

HighlightFilter32bpp::HighlightFilter32bpp()
    : screen_(declareScreen(*this)),
      glow_(declareLayer<Layer32bpp>(*this, "glow")),
      render_(declare("render", std::make_unique<MoverParameter<int>>(kRenderCopy))),
      window_(declare("window", std::make_unique<SymbolParameter<Window>>("screen_window"))) {}

void HighlightFilter32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& glow = glow_.get();
  Sprite32bpp sprite(glow);
  // Read once, so all glows of a frame share one render mode.
  sprite.render = render_.get(t);
  const Window& window = window_.get();
  // Every highlight is found before the first glow is drawn, so glows make
  // no new highlights within a frame.
  std::array<std::pair<int, int>, kMaxHighlights> found;
  int count = 0;
  // Both loops test count: this ends the scan at the last free slot and keeps the index into found
  // in range. Highlights further down the screen are then ignored.
  for (int y = 0; y < screen.height && count < kMaxHighlights; ++y) {
    const uint32_t* row = screen.pixels + static_cast<size_t>(y) * screen.width;
    // The whole 32-bit word is compared, so a white pixel with a nonzero high byte does not count.
    for (int x = 0; x < screen.width && count < kMaxHighlights; ++x)
      if (row[x] == 0x00FFFFFFu) found[count++] = {x, y};
  }
  for (int k = 0; k < count; ++k) {
    const auto [x, y] = found[k];
    // The sprite is placed in normalized coordinates, so the pixel position goes through the
    // screen's own conversion first.
    const float ny = screen.toNormalizedY(y);
    const float nx = screen.toNormalizedX(x);
    sprite.place(nx, ny, screen);
    sprite.draw(screen, window);
  }
}

KelvaneDither32bpp::KelvaneDither32bpp() : screen_(declareScreen(*this)) {}

void KelvaneDither32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  exchangeBlocks(screen.pixels, screen.width, screen.height);
}

OstrulTreshold32bpp::OstrulTreshold32bpp()
    : screen_(declareScreen(*this)),
      pattern_(declareLayer<Layer8bpp>(*this, "pattern")),
      color_(declare("color", std::make_unique<MoverParameter<Vector3>>(255.0f, 255.0f, 255.0f))) {
  color_.min = Vector3(0.0f, 0.0f, 0.0f);
  color_.max = Vector3(255.0f, 255.0f, 255.0f);
}

void OstrulTreshold32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer8bpp& pattern = pattern_.get();
  // Converted once, so every pixel written in this run gets the same word.
  const uint32_t color = colorWord(color_.get(t));
  jitteredThreshold(screen.pixels, pattern.pixels, commonElementCount(screen, pattern), color);
}

namespace {
constexpr ResourceTypeEntry kPixelFilterTypes[] = {
    effectType<FuzzifyFilter32bpp>("FuzzifyFilter32bpp"),
    effectType<PixelizeFilter32bpp>("PixelizeFilter32bpp"),
    effectType<ColorFilter32bpp>("ColorFilter32bpp"),
    effectType<HighlightFilter32bpp>("HighlightFilter32bpp"),
    effectType<KelvaneDither32bpp>("KelvaneDither32bpp"),
    effectType<OstrulTreshold32bpp>("OstrulTreshold32bpp"),
};
}  // namespace

// The span points into a static array, so it stays valid for the life of the program and its
// length follows the table.
std::span<const ResourceTypeEntry> pixelFilterResourceTypes() { return kPixelFilterTypes; }
