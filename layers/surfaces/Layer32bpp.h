#pragma once
// A 32-bit surface: width * height words 0xAARRGGBB (bytes blue, green, red,
// alpha in memory order). Also serves as an array of 32-bit entries (offsets
// tables, depth words, 256 x 256 colour tables).
//
// Rectangle operations combine a w x h source block into the layer at
// (cursorX, cursorY). They clip only against the layer, as Layer::clipAtCursor
// says (a cursor outside the layer draws nothing; the block is cut at the
// right and bottom). Clipping against a Window is the caller's (the sprite
// blitters clip first and then set the cursor). The source block, with its
// pitch in source elements, is the caller's to keep inside its buffer.
//
// Whole-buffer operations work on the first `count` elements, count limited
// to the layer's size; the source must hold that many elements.
//
// Render values (see RenderOps.h): the accepted values are listed per
// operation; any other value draws nothing.
#include <cstddef>
#include <cstdint>

#include "layers/surfaces/Color32.h"
#include "layers/surfaces/Layer.h"

class Layer32bpp final : public Layer {
 public:
  // A buffer of width * height * 4 bytes from the LayerManager, not cleared
  // (a pooled slot keeps its previous user's pixels). Throws `error` for a
  // bad size or an exhausted pool.
  Layer32bpp(int width, int height);
  // Over a buffer the caller keeps (the screen layer); not released.
  Layer32bpp(uint32_t* pixels, int width, int height);
  ~Layer32bpp() override;

  uint32_t* pixels;

  // 0..35 and 256..291. 32 copies; 33 and 35 add and 34 subtracts with exact
  // per-byte saturation on all four bytes (not the table operations); other
  // 0..35 go through opSpan; 256 + k skips source words 0 and applies k.
  void blitRect(const uint32_t* src, int w, int h, int srcPitch, int render);
  // 0..35: dst = op(lut(dst, src), dst) with a 65536-byte table.
  void blitRectLut(const uint32_t* src, int w, int h, int srcPitch, const uint8_t* table, int render);
  // render & 0xFF, 0..35: 32 stores the colour, others opColorSpan.
  void fillRect(int w, int h, uint32_t color, int render);
  // 0..35: each pixel op(palette[source byte], dst); 32 stores the entry with its alpha.
  void blitRect8(const uint8_t* src, const Color32* palette, int w, int h, int srcPitch, int render);
  // alphamapSpan; row i of the map is read at map + i * srcPitch, whatever the cursor.
  void blitRectAlphamap(const uint32_t* src, int w, int h, int srcPitch, const uint8_t* map);
  // alphaSpan: each source pixel blended by its own alpha byte.
  void blitRectAlpha(const uint32_t* src, int w, int h, int srcPitch);

  // render & 0xFF, 0..35.
  void fill(uint32_t color, int count, int render);
  // As blitRect's values; 256 + k too works on the first count elements.
  void blit(const uint32_t* src, int count, int render);
  // 0..35, as blitRect8.
  void blit8(const uint8_t* src, const Color32* palette, int count, int render);
  void blendColorAlphamap(uint32_t color, int count, const uint8_t* map);
  void blendAlphamap(const uint32_t* src, int count, const uint8_t* map);
  void blendAlpha(const uint32_t* src, int count);

 private:
  uint32_t* atCursor() const { return pixels + cursorOffset(); }
  template <class RowFn>
  void eachClippedRow(int w, int h, RowFn rowFn);
};
