#include "layers/effects/FillEffects.h"

#include <algorithm>
#include <cstddef>

#include "core/EffectAllocator.h"
#include "core/FloatConversion.h"
#include "layers/effects/LayerEffectParameters.h"

namespace {
constexpr const char* kOffsetHelp = "offset in pixels, usefull for repetitive scrolling";

MoverParameter<Vector2>& declareOffset(Modifier& effect) {
  auto& offset = effect.declare("offset", std::make_unique<MoverParameter<Vector2>>(0.0f, 0.0f));
  offset.setDescription(kOffsetHelp);
  return offset;
}

SymbolParameter<Window>& declareWindow(Modifier& effect) {
  return effect.declare("window", std::make_unique<SymbolParameter<Window>>("screen_window"));
}

// Where the tile grid starts along one axis: the remainder of the offset's
// truncation by the source size, moved into (-size, 0].
int tileStart(float offset, int size) {
  const int r = truncToInt(offset) % size;
  return r > 0 ? r - size : r;
}

// Covers `screen` with tiles of `source` (the grid from the offset, anchored
// at the layer's corner) and calls drawPart(first source element, w, h) for
// the visible part of each tile that the window, cut to the layer, leaves
// something of, with the layer's cursor on that part. Only the tiles that
// reach into the window are visited.
template <class DrawPart>
void tileLayer(Layer& screen, const Layer& source, const Vector2& offset, const Window& window, DrawPart drawPart) {
  const PixelRect clip = window.clipTo(screen);
  if (clip.empty()) return;
  const int w = source.width;
  const int h = source.height;
  const int x0 = tileStart(offset.x, w);
  const int y0 = tileStart(offset.y, h);
  const int firstX = x0 + (clip.left - x0) / w * w;
  const int firstY = y0 + (clip.top - y0) / h * h;
  for (int y = firstY; y < clip.bottom; y += h) {
    const int top = std::max(y, clip.top);
    const int rows = std::min(y + h, clip.bottom) - top;
    for (int x = firstX; x < clip.right; x += w) {
      const int left = std::max(x, clip.left);
      screen.cursorX = left;
      screen.cursorY = top;
      drawPart(static_cast<size_t>(top - y) * w + static_cast<size_t>(left - x), std::min(x + w, clip.right) - left,
               rows);
    }
  }
}
}  // namespace

FillColor32bpp::FillColor32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      color_(declareColor(*this)),
      render_(declareRender(*this, 34)) {}

void FillColor32bpp::execute(float value) {
  Layer32bpp& screen = screen_.get();
  const Vector3 color = color_.get(value);
  const int render = render_.get(value);
  screen.fill(colorWord(color), static_cast<int>(screen.elementCount()), render);
}

FillColor8bpp::FillColor8bpp()
    : screen_(declareLayer<Layer8bpp>(*this, "screen")), color_(declare("color", std::make_unique<MoverParameter<int>>(0))) {
  color_.min = 0;
  color_.max = 255;
}

void FillColor8bpp::execute(float value) {
  Layer8bpp& screen = screen_.get();
  const int color = color_.get(value);
  screen.fill(static_cast<uint8_t>(color), static_cast<int>(screen.elementCount()));
}

FillLayer32bpp::FillLayer32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      render_(declareRender(*this, 290)),
      offset_(declareOffset(*this)),
      window_(declareWindow(*this)) {}

void FillLayer32bpp::execute(float value) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  const int render = render_.get(value);
  const Vector2 offset = offset_.get(value);
  const Window& window = window_.get();
  if (!isRenderOp(render) && !isKeyedRenderOp(render)) return;
  tileLayer(screen, source, offset, window, [&](size_t first, int w, int h) {
    screen.blitRect(source.pixels + first, w, h, source.width, render);
  });
}

FillBitmapLayer32bpp::FillBitmapLayer32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      source_(declareLayer<Layer8bpp>(*this, "source")),
      palette_(declare("palette", std::make_unique<SymbolParameter<Palette>>("default_symbol"))),
      render_(declareRender(*this, 290)),
      offset_(declareOffset(*this)),
      window_(declareWindow(*this)) {}

void FillBitmapLayer32bpp::execute(float value) {
  Layer32bpp& screen = screen_.get();
  Layer8bpp& source = source_.get();
  const Palette& palette = palette_.get();
  const int render = render_.get(value);
  const Vector2 offset = offset_.get(value);
  const Window& window = window_.get();
  if (!isRenderOp(render)) return;
  tileLayer(screen, source, offset, window, [&](size_t first, int w, int h) {
    screen.blitRect8(source.pixels + first, palette.entries, w, h, source.width, render);
  });
}

FillBlendedLayer32bpp::FillBlendedLayer32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      lut_(declareLayer<Layer8bpp>(*this, "lut")),
      render_(declareRender(*this, 290)),
      offset_(declareOffset(*this)),
      window_(declareWindow(*this)) {
  lut_.setSize(256, 256);
}

void FillBlendedLayer32bpp::execute(float value) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  const Layer8bpp& lut = lut_.get();
  const int render = render_.get(value);
  const Vector2 offset = offset_.get(value);
  const Window& window = window_.get();
  if (!isRenderOp(render)) return;
  tileLayer(screen, source, offset, window, [&](size_t first, int w, int h) {
    screen.blitRectLut(source.pixels + first, w, h, source.width, lut.pixels, render);
  });
}

FillLayer8bpp::FillLayer8bpp()
    : screen_(declareLayer<Layer8bpp>(*this, "screen")),
      source_(declareLayer<Layer8bpp>(*this, "source")),
      offset_(declareOffset(*this)),
      window_(declareWindow(*this)) {}

void FillLayer8bpp::execute(float value) {
  Layer8bpp& screen = screen_.get();
  Layer8bpp& source = source_.get();
  const Vector2 offset = offset_.get(value);
  const Window& window = window_.get();
  tileLayer(screen, source, offset, window, [&](size_t first, int w, int h) {
    screen.blitRect(source.pixels + first, w, h, source.width, false);
  });
}

namespace {
constexpr ResourceTypeEntry kFillTypes[] = {
    effectType<FillColor32bpp>("FillColor32bpp"),
    effectType<FillLayer32bpp>("FillLayer32bpp"),
    effectType<FillBitmapLayer32bpp>("FillBitmapLayer32bpp"),
    effectType<FillBlendedLayer32bpp>("FillBlendedLayer32bpp"),
    effectType<FillColor8bpp>("FillColor8bpp"),
    effectType<FillLayer8bpp>("FillLayer8bpp"),
};
}  // namespace

std::span<const ResourceTypeEntry> fillResourceTypes() { return kFillTypes; }
