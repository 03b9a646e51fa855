/*
 * Two effects that overwrite a 32-bit screen in place as a time value advances, and the table that
 * lists them by name. The first needs only the screen: it smears one row or column over everything
 * on one side of it and leaves the other side as it was. The second clips its row count to what
 * the source and pattern hold, then hands the pixels to the patternTransition functions. Its
 * setUpAfterBlock must run before execute, which below t = 1 dereferences the state built there.
 */
#include "effects2d/Transitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "core/FloatConversion.h"
#include "effects2d/EffectEngine.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/pixels/FilterLoops.h"

namespace {
StringParameter& declareWord(Modifier& effect, std::string_view name, const char* value, const char* help) {
  auto& parameter = effect.declare(name, std::make_unique<StringParameter>(value));
  parameter.setDescription(help);
  return parameter;
}

// The rows of a walk `rowLength` wide at `pitch` that `elements` words hold.
int rowsHeld(size_t elements, int pitch, int rowLength) {
  // Without this test the unsigned subtraction below would wrap for a short buffer, and a zero
  // pitch would divide by zero.
  if (elements < static_cast<size_t>(rowLength) || pitch <= 0) return 0;
  // The last row needs only rowLength elements, not a whole pitch: 1000 elements at pitch 300 and
  // rowLength 100 hold (1000 - 100) / 300 + 1 = 4 rows.
  return static_cast<int>(std::min<size_t>((elements - rowLength) / pitch + 1, 8192));
}
}  // namespace

EcouleImage32bpp::EcouleImage32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      direction_(declareWord(*this, "direction", "down", "transition direction: left|right|up|down")) {}

void EcouleImage32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  const std::string& word = direction_.value;
  // The two vertical directions take the numbers below 2, which is what `rows` tests to choose
  // between height and width.
  const int direction = word == "up" ? 0 : word == "down" ? 1 : word == "left" ? 2 : word == "right" ? 3 : -1;
  if (direction < 0) throw error("EcouleImage32bpp: wrong direction name: " + word);
  if (t > 1.0f) t = 1.0f;
  const int w = screen.width, h = screen.height;
  const bool rows = direction < 2;
  const int length = rows ? h : w;
  // The row or column repeated stays inside the picture (t = 1 down or left, t below 0).
  const int pos = std::clamp(truncToInt(t * static_cast<float>(length)), 0, length - 1);
  uint32_t* pixels = screen.pixels;
  auto row = [&](int y) { return pixels + static_cast<size_t>(y) * w; };
  const size_t rowBytes = static_cast<size_t>(w) * sizeof(uint32_t);
  switch (direction) {
    case 0:
      // Starting at pos + 1 keeps the copied row out of its own destination, as memcpy requires.
      // With h = 200 and t = 0.25, pos is 50 and rows 51 to 199 become row 50.
      for (int y = pos + 1; y < h; ++y) std::memcpy(row(y), row(pos), rowBytes);
      break;
    case 1:
      for (int y = 0; y < pos; ++y) std::memcpy(row(y), row(pos), rowBytes);
      break;
    case 2:
      // The fill value is passed by reference, so column pos must stay outside the filled range,
      // here and in the case below.
      for (int y = 0; y < h; ++y) std::fill_n(row(y), pos, row(y)[pos]);
      break;
    default:
      for (int y = 0; y < h; ++y) std::fill(row(y) + pos + 1, row(y) + w, row(y)[pos]);
      break;
  }
}

PatternTransition32bpp::PatternTransition32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      pattern_(declareLayer<Layer8bpp>(*this, "pattern")),
      palette_(declare("palette", std::make_unique<SymbolParameter<Palette>>("default_symbol"))),
      type_(declareWord(*this, "type", "bool", "select the type of transition: bool|add|alpha")),
      radius_(declare("radius", std::make_unique<MoverParameter<float>>(32.0f))) {
  screen_.initializer = true;
  palette_.setDescription("used by the additive transition type");
}

void PatternTransition32bpp::setUpAfterBlock() {
  state_ = buildEngineForScreen(screen_, [](const Layer32bpp& layer) {
    auto state = std::make_unique<PatternTransitionState>();
    state->width = layer.width;
    state->height = layer.height;
    return state;
  });
}

void PatternTransition32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  // The threshold stops at 255, so the finished state is handled apart. Neither the pattern nor
  // the type word is looked at on this path.
  if (t >= 1.0f) {
    screen.blit(source.pixels, commonElementCount(screen, source), kRenderCopy);
    return;
  }
  Layer8bpp& pattern = pattern_.get();
  const std::string& type = type_.value;
  const float radius = radius_.get(t);
  PatternTransitionState& state = *state_;
  state.sourcePixels = source.pixels;
  state.sourceWidth = source.width;
  state.sourceHeight = source.height;
  state.patternPixels = pattern.pixels;
  // Below 0 (or not a number) the threshold is 0.
  const int threshold = std::clamp(truncToInt(t * 256.0f), 0, 255);
  const int width = state.width;
  const int rows = std::min({state.height, rowsHeld(source.elementCount(), source.width, width),
                             rowsHeld(pattern.elementCount(), width, width)});
  // The pattern is walked at the screen's width, while the source keeps its own pitch.
  const PatternWalk walk{screen.pixels, source.pixels, pattern.pixels, width, source.width, width, rows};
  if (type == "bool") {
    patternTransitionBool(walk, threshold);
  } else if (type == "add") {
    // The palette is fetched in this branch alone, so the other types run without looking one up.
    Palette& palette = palette_.get();
    state.palette = &palette;
    // Above 127 the glow index would leave the palette.
    patternTransitionAdd(walk, threshold, std::min(truncToInt(radius), 127), palette.entries);
  } else if (type == "alpha") {
    patternTransitionAlpha(walk, threshold);
  } else {
    throw error("PatternTransition32bpp: wrong type name: " + type);
  }
}

namespace {
constexpr ResourceTypeEntry kTransitionTypes[] = {
    effectType<EcouleImage32bpp>("EcouleImage32bpp"),
    effectType<PatternTransition32bpp>("PatternTransition32bpp"),
};
}  // namespace

// The table has static storage, so the returned span stays valid after the call.
std::span<const ResourceTypeEntry> transitionResourceTypes() { return kTransitionTypes; }
