#include "layers/effects/FillEffects.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/EffectAllocator.h"
#include "core/FloatConversion.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/RenderOps.h"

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

// Tiles narrower than the window are drawn a whole layer row at a time: the
// source row repeated across the window is built in a buffer that stays in
// cache (in pieces of kRowPiece elements for very wide windows), then drawn
// into the layer row with one call, instead of one call per tile. The rows
// go top to bottom, so the layer is written in memory order.
constexpr int kRowPiece = 2048;

// row[j] = sourceRow[(phase + j) mod w] for j < n: the source row once from
// `phase`, then what is built so far copied onto its end in whole periods.
template <class T>
void repeatRow(T* row, const T* sourceRow, int w, int phase, int n) {
  int built = std::min(w - phase, n);
  std::memcpy(row, sourceRow + phase, static_cast<size_t>(built) * sizeof(T));
  const int head = std::min(phase, n - built);
  std::memcpy(row + built, sourceRow, static_cast<size_t>(head) * sizeof(T));
  built += head;
  while (built < n) {
    const int period = built / w * w;
    const int more = std::min(period, n - built);
    std::memcpy(row + built, row + built - period, static_cast<size_t>(more) * sizeof(T));
    built += more;
  }
}

// Tiles drawn as plain copies, straight into the layer: each row of the
// clip is its source row repeated from the clip's phase, so the first h rows
// are built in place (repeatRow) and every later row, which has the source
// row and phase of the row h above, is a copy of that row. The caller has
// made sure that the source lies outside the layer.
template <class T>
void copyTileRows(T* pixels, int pitch, const PixelRect& clip, const T* source, int w, int h, int x0, int y0) {
  const int n = clip.width();
  const int phase = (clip.left - x0) % w;
  const size_t bytes = static_cast<size_t>(n) * sizeof(T);
  const size_t band = static_cast<size_t>(h) * static_cast<size_t>(pitch);
  for (int y = clip.top; y < clip.bottom; ++y) {
    T* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(clip.left);
    if (y - clip.top >= h) std::memcpy(row, row - band, bytes);
    else repeatRow(row, source + static_cast<size_t>((y - y0) % h) * static_cast<size_t>(w), w, phase, n);
  }
}

// Covers `screen` with tiles of `source` (the grid from the offset, anchored
// at the layer's corner), clipped to the window cut to the layer, through
// draw(first source element, w, h, source pitch) with the layer's cursor on
// the block's top-left corner. Only the tiles that reach into the window are
// visited. Tiles never overlap, so the order of the blocks changes nothing,
// except where the source is the layer's own buffer: then the tiles go one
// by one, left to right and top to bottom, each reading what the ones
// before wrote. `plainCopy` says that draw copies the source elements as
// they are; the fast paths then write the layer's rows themselves.
template <class Screen, class Source, class Draw>
void tileLayer(Screen& screen, const Source& source, const Vector2& offset, const Window& window, bool plainCopy,
               Draw draw) {
  using T = std::remove_cv_t<std::remove_pointer_t<decltype(source.pixels)>>;
  const PixelRect clip = window.clipTo(screen);
  if (clip.empty()) return;
  const int w = source.width;
  const int h = source.height;
  const int x0 = tileStart(offset.x, w);
  const int y0 = tileStart(offset.y, h);
  const int firstX = x0 + (clip.left - x0) / w * w;
  const int firstY = y0 + (clip.top - y0) / h * h;
  const size_t sourceBytes = source.elementCount() * sizeof(T);
  const size_t screenBytes = screen.elementCount() * sizeof(*screen.pixels);
  const bool apart = !rangesMeet(source.pixels, sourceBytes, screen.pixels, screenBytes);
  if constexpr (std::is_same_v<T, std::remove_pointer_t<decltype(screen.pixels)>>) {
    if (plainCopy && apart && !referencePixelPath()) {
      copyTileRows(screen.pixels, screen.width, clip, source.pixels, w, h, x0, y0);
      return;
    }
  }
  if (firstX + w < clip.right && apart && !referencePixelPath()) {
    T row[kRowPiece];
    for (int left = clip.left; left < clip.right; left += kRowPiece) {
      const int n = std::min(kRowPiece, clip.right - left);
      const int phase = (left - x0) % w;
      for (int y = clip.top; y < clip.bottom; ++y) {
        repeatRow(row, source.pixels + static_cast<size_t>((y - y0) % h) * w, w, phase, n);
        screen.cursorX = left;
        screen.cursorY = y;
        draw(row, n, 1, n);
      }
    }
    return;
  }
  for (int y = firstY; y < clip.bottom; y += h) {
    const int top = std::max(y, clip.top);
    const int rows = std::min(y + h, clip.bottom) - top;
    for (int x = firstX; x < clip.right; x += w) {
      const int left = std::max(x, clip.left);
      screen.cursorX = left;
      screen.cursorY = top;
      draw(source.pixels + static_cast<size_t>(top - y) * w + static_cast<size_t>(left - x),
           std::min(x + w, clip.right) - left, rows, w);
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
  tileLayer(screen, source, offset, window, render == kRenderCopy, [&](const uint32_t* first, int w, int h, int pitch) {
    screen.blitRect(first, w, h, pitch, render);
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
  tileLayer(screen, source, offset, window, false, [&](const uint8_t* first, int w, int h, int pitch) {
    screen.blitRect8(first, palette.entries, w, h, pitch, render);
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
  tileLayer(screen, source, offset, window, false, [&](const uint32_t* first, int w, int h, int pitch) {
    screen.blitRectLut(first, w, h, pitch, lut.pixels, render);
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
  tileLayer(screen, source, offset, window, true, [&](const uint8_t* first, int w, int h, int pitch) {
    screen.blitRect(first, w, h, pitch, false);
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
