#pragma once
// A packed sprite: width and height give the sprite's size; pixels holds
// packedSize bytes of run-length data (line offsets, then per line 16-bit
// tokens with an alpha byte and palette indices), read by the packed-sprite
// blitter. The block comes from the heap and goes back through the
// LayerManager (which deletes buffers that are not in its pools).
#include <cstdint>

#include "layers/surfaces/Layer.h"

class LayerRle final : public Layer {
 public:
  // A zeroed heap block of packedSize bytes. Throws `error` when a size is
  // negative or too large.
  LayerRle(int width, int height, int packedSize);
  ~LayerRle() override;

  uint8_t* pixels;
  int32_t packedSize;
};
