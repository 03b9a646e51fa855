/*
 * Checks the sprite's dimensions and its packed length separately, then allocates only the packed
 * length, zeroed.
 */
#include "layers/surfaces/LayerRle.h"

#include "core/LayerManager.h"

LayerRle::LayerRle(int w, int h, int size)
    : Layer(w, h, true), pixels(nullptr), packedSize(size) {
  bufferBytes(w, h, 1, "LayerRle");
  pixels = new uint8_t[bufferBytes(size, 1, 1, "LayerRle")]();
}

LayerRle::~LayerRle() { freeLayerBuffer(pixels); }
