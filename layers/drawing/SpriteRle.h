#pragma once
// A packed sprite drawn straight from the run-length data of a LayerRle,
// never expanded: a table of `height` little-endian 32-bit line offsets (from
// the start of the data), then per line signed 16-bit tokens:
//   n < 0            run of -n pixels: alpha, index
//   1 <= n <= 1024   literal of n pixels: one alpha, then n indices
//   n > 1024         pairs of n - 1024 pixels: alpha and index of each
// Each pixel is drawn at the level trunc(alpha * opacity) >> 3 (0 draws
// nothing) with the colour palette[index]. A run becomes one span call; the
// transparent parts cost one token read.
//
// The data are not trusted: a line whose offset, or a token whose bytes,
// would lie outside the packed buffer ends that line there; a count of 0
// ends it too. Nothing is read outside the data, the palette copy or the
// lookup table, and nothing is written outside the clipped rectangle.
// Unscaled only: the sprite copies one to one whatever its scale.
#include <cstddef>
#include <cstdint>

#include "layers/surfaces/Color32.h"
#include "layers/drawing/Sprite.h"

class LayerRle;

class SpriteRle final : public Sprite {
 public:
  // Size and packed data from `layer`; the 256 entries of `palette` are copied.
  SpriteRle(const LayerRle& layer, const Color32* palette);

  // Runs at level 31 are stored, the other levels blend by level / 32; a
  // literal at level 31 is copied; pairs blend every pixel by its own level,
  // 31 included.
  void draw(Layer32bpp& target, const Window& window);
  // As draw, each colour first combined with the target through the per-channel
  // 256 x 256 table (another size draws nothing).
  void drawBlend(Layer32bpp& target, const Layer8bpp& table, const Window& window);

  float opacity = 1.0f;

 private:
  template <class Painter>
  void decode(Layer32bpp& target, const Window& window, const Painter& painter);

  const uint8_t* packed_;
  size_t packedSize_;
  Color32 palette_[256];
};
