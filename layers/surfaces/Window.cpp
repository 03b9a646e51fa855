#include "layers/surfaces/Window.h"

#include <algorithm>

#include "layers/surfaces/Layer.h"

namespace {
// Sums and differences of two int32 values, halved with an arithmetic shift,
// always fit an int32; they are formed in 64 bits so that none overflows.
int32_t halfOf(int64_t value) { return static_cast<int32_t>(value >> 1); }
}  // namespace

Window::Window(const Layer& layer) { set(0, layer.height, 0, layer.width); }

Window::Window(int32_t t, int32_t b, int32_t l, int32_t r) { set(t, b, l, r); }

void Window::set(int32_t t, int32_t b, int32_t l, int32_t r) {
  top = t;
  bottom = b;
  left = l;
  right = r;
  cx = halfOf(static_cast<int64_t>(l) + r);
  cy = halfOf(static_cast<int64_t>(t) + b);
  halfWidth = halfOf(static_cast<int64_t>(r) - l);
  halfHeight = halfOf(static_cast<int64_t>(b) - t);
}

int Window::outcode(int32_t x, int32_t y) const {
  int code = 0;
  if (y < top) code |= 2;
  else if (y >= bottom) code |= 1;
  if (x < left) code |= 8;
  else if (x >= right) code |= 4;
  return code;
}

PixelRect Window::clipTo(const Layer& layer) const {
  PixelRect rect;
  rect.left = std::max(left, 0);
  rect.top = std::max(top, 0);
  rect.right = std::min(right, layer.width);
  rect.bottom = std::min(bottom, layer.height);
  if (rect.empty()) rect = PixelRect{};
  return rect;
}
