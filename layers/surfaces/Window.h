#pragma once
// A clipping rectangle in the pixels of a layer: left <= x < right,
// top <= y < bottom, with its centre and half size. The values are stored as
// given (not ordered, not cut to any layer); every drawing that clips against
// a Window goes through clipTo, which intersects it with the target layer, so
// a Window larger than its layer, or one off the layer, never leads to a
// write outside the layer.
#include <cstdint>

class Layer;

// A rectangle left <= x < right, top <= y < bottom inside one layer.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

class Window {
 public:
  // An empty window (all fields 0).
  Window() = default;
  // The whole layer: centre (width >> 1, height >> 1), left 0, top 0, right width, bottom height.
  explicit Window(const Layer& layer);
  Window(int32_t top, int32_t bottom, int32_t left, int32_t right);
  // Stores the four and derives cx = (left + right) >> 1, cy = (top + bottom)
  // >> 1, halfWidth = (right - left) >> 1, halfHeight = (bottom - top) >> 1.
  void set(int32_t top, int32_t bottom, int32_t left, int32_t right);

  // 2 when y < top, else 1 when y >= bottom; or 8 when x < left, else 4 when
  // x >= right; 0 inside.
  int outcode(int32_t x, int32_t y) const;

  // The part of the window that lies inside the layer (possibly empty).
  PixelRect clipTo(const Layer& layer) const;

  int32_t cx = 0;
  int32_t cy = 0;
  int32_t halfWidth = 0;
  int32_t halfHeight = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t left = 0;
  int32_t right = 0;
};
