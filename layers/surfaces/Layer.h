#pragma once
// The base of the pixel surfaces: size, the normalized-coordinate mapping
// (-1 .. 1 across each direction), ownership of the buffer and the cursor of
// the rectangle operations. Rows are packed: width is also the row pitch.
// The derived classes (Layer32bpp, Layer8bpp, LayerRle) hold the typed
// `pixels` pointer; none adds a virtual operation.
//
// Sizes: width and height of 0 are legal; a negative size, or one whose
// buffer would not fit in kMaxLayerBytes, throws `error` before anything is
// allocated.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

class Layer {
 public:
  static constexpr int64_t kMaxLayerBytes = 0x7FFFFFFF;

  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  int32_t width;
  int32_t height;
  int32_t halfWidth;     // width >> 1
  int32_t halfHeight;    // height >> 1
  float invHalfWidth;    // 2.0 / width
  float invHalfHeight;   // 2.0 / height
  bool ownsPixels;       // the buffer is released with the layer
  int32_t cursorX = 0;   // destination of the next rectangle operation
  int32_t cursorY = 0;
  // The image file the pixels were loaded from (empty for every other
  // layer), so that a refusal of the picture can name it.
  std::string pictureFile;

  // (x + 1) * halfWidth, truncated toward zero (saturating), with no rounding
  // to float on the way.
  int toPixelX(float x) const;
  int toPixelY(float y) const;
  // (px - halfWidth) * invHalfWidth.
  float toNormalizedX(int px) const;
  float toNormalizedY(int py) const;

  size_t elementCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
  // count limited to 0 .. width * height: the whole-buffer operations never
  // pass the end of the layer.
  int clampCount(int count) const;

  // The rectangle operations' clip: nothing is drawn when the cursor lies
  // outside the layer (there is no clipping at the left or top edge); the
  // block is cut at the right and bottom edges. False when nothing is left.
  bool clipAtCursor(int& w, int& h) const;
  // Element index of the cursor.
  size_t cursorOffset() const { return static_cast<size_t>(cursorY) * static_cast<size_t>(width) + cursorX; }

  // width * height * elementBytes, or `error` "<who> : wrong layer size :
  // W * H" when a size is negative or the bytes exceed kMaxLayerBytes.
  static size_t bufferBytes(int width, int height, int elementBytes, const char* who);

 protected:
  Layer(int width, int height, bool ownsPixels);
};

// What every layer of a call holds, for effects that read or write several
// layers and must stay inside each buffer whatever the sizes the script gives.
// Walks that pair elements by index (pixel i of one with pixel or byte i of
// the others) work on the first commonElementCount elements.
template <class... Layers>
int commonElementCount(const Layer& first, const Layers&... rest) {
  return static_cast<int>(std::min({first.elementCount(), rest.elementCount()...}));
}
// Walks at the target's pitch (row y of every layer starts at element
// y * rowLength) work on the first commonRowCount whole rows.
template <class... Layers>
int commonRowCount(int rowLength, const Layer& first, const Layers&... rest) {
  if (rowLength <= 0) return 0;
  return commonElementCount(first, rest...) / rowLength;
}
