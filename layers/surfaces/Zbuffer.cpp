/*
 * Creates the depth layer before the record that refers to it, then zeroes it.
 */
#include "layers/surfaces/Zbuffer.h"

ZbufferResource::ZbufferResource(int width, int height)
    : depth_(std::make_unique<Layer32bpp>(width, height)), record_(*depth_) {
  depth_->fill(0, static_cast<int>(depth_->elementCount()), 32);
}
