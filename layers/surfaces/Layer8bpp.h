#pragma once
// An 8-bit surface: width * height bytes (palette indices, alpha maps, level
// maps, 256 x 256 lookup tables with entry [row * 256 + column]). The
// rectangle and whole-buffer operations clip as Layer32bpp's do.
#include <cstddef>
#include <cstdint>

#include "layers/surfaces/Layer.h"

class Layer8bpp final : public Layer {
 public:
  // width * height bytes from the LayerManager, not cleared. Throws `error`
  // for a bad size or an exhausted pool.
  Layer8bpp(int width, int height);
  // Over a buffer the caller keeps; not released.
  Layer8bpp(uint8_t* pixels, int width, int height);
  ~Layer8bpp() override;

  uint8_t* pixels;

  // Copies the block at the cursor; with key, only source bytes that are not 0.
  void blitRect(const uint8_t* src, int w, int h, int srcPitch, bool key);
  // The first count bytes (limited to the layer) become value.
  void fill(uint8_t value, int count);
  // The first count bytes from src; with key, only source bytes that are not 0.
  void copy(const uint8_t* src, int count, bool key);
};
