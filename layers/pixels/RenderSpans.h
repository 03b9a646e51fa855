#pragma once
// Spans that combine a run of pixels with a render operation, an alpha level
// or a per-channel lookup table. Pixels are 32-bit 0xAARRGGBB words; op is
// renderOpTable[render]; aop(a) is alphaOpTable[a]; lut(D, X) is the
// per-channel lookup of a 256 x 256 byte table T: each colour channel of the
// result is T[D's channel * 256 + X's channel], and the result keeps X's
// alpha byte.
//
// Contract for every routine here:
// - A render value outside 0..35 draws nothing (the tables are never read
//   past their ends); a count of 0 or less draws nothing.
// - The caller provides buffers that hold the whole run (dst, src, maps,
//   index bytes); nothing here clips. Clipping against a layer or a Window is
//   done by the layer operations and the blitters before they call in.
// - Tables are indexed from their start: T must hold 65536 bytes, a combined
//   table 65536 pixels, a remap table 256 bytes, a palette 256 colours.
// - Nothing allocates, throws or keeps state.
#include <cstdint>

#include "layers/surfaces/Color32.h"

// With a render operation.
void opSpan(uint32_t* dst, const uint32_t* src, int count, int render);
void opColorSpan(uint32_t* dst, uint32_t color, int count, int render);
void opPaletteSpan(uint32_t* dst, const uint8_t* src, const Color32* palette, int count, int render);
void plotOp(uint32_t* dst, uint32_t color, int render);

// One (pixel address, colour) pair of a plot list, as the line drawer builds them.
struct PlotPair {
  uint32_t* pixel;
  uint32_t color;
};
// Each pixel = op(colour, pixel), in list order.
void plotListOp(const PlotPair* list, int count, int render);

// With an alpha level: aop(a)(source, destination) where a is 0..255.
// alphaSpan: a is the source pixel's alpha byte, and a = 0 leaves the pixel.
void alphaSpan(uint32_t* dst, const uint32_t* src, int count);
void alphamapSpan(uint32_t* dst, const uint32_t* src, int count, const uint8_t* map);
void colorAlphamapSpan(uint32_t* dst, uint32_t color, int count, const uint8_t* map);
// a = remap[map[i]].
void remappedAlphamapSpan(uint32_t* dst, const uint32_t* src, int count, const uint8_t* map, const uint8_t* remap);
void colorRemappedAlphamapSpan(uint32_t* dst, uint32_t color, int count, const uint8_t* map, const uint8_t* remap);
// For a source already multiplied by its alpha: a = the source pixel's alpha
// byte; a = 0 leaves the pixel, else dst = aop(a)(0, dst) + src (the whole
// words added, wrapping).
void premultipliedAlphaSpan(uint32_t* dst, const uint32_t* src, int count);

// One (pixel address, alpha) pair of an alpha list.
struct AlphaPair {
  uint32_t* pixel;
  uint8_t alpha;
};
// Each pixel = aop(alpha)(colour, pixel), in list order.
void alphaListOp(const AlphaPair* list, int count, uint32_t color);

// With a 256 x 256 byte table T.
void lutSpan(uint32_t* dst, const uint32_t* src, const uint8_t* table, int count);
void lutColorSpan(uint32_t* dst, uint32_t color, const uint8_t* table, int count);
void lutPaletteSpan(uint32_t* dst, const uint8_t* src, const Color32* palette, const uint8_t* table, int count);
// dst = op(lut(dst, x), dst).
void lutOpSpan(uint32_t* dst, const uint32_t* src, const uint8_t* table, int count, int render);
void lutColorOpSpan(uint32_t* dst, uint32_t color, const uint8_t* table, int count, int render);
void lutPaletteOpSpan(uint32_t* dst, const uint8_t* src, const Color32* palette, const uint8_t* table, int count,
                      int render);
void plotLutOp(uint32_t* dst, uint32_t color, const uint8_t* table, int render);
// dst = aop(a)(lut(dst, src), dst), a the source pixel's alpha byte.
void lutAlphaSpan(uint32_t* dst, const uint32_t* src, const uint8_t* table, int count);
// Each pixel = aop(alpha)(lut(pixel, colour), pixel), in list order.
void alphaListLutOp(const AlphaPair* list, int count, uint32_t color, const uint8_t* table);

// dst[i] = table[src1[i] + 256 * src2[i]], the whole word; table holds 65536 pixels.
void combineLut8(uint32_t* dst, const uint8_t* src1, const uint8_t* src2, const uint32_t* table, int count);
