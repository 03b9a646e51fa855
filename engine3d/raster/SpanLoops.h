#pragma once
// The per-pixel loops of the polygon spans. Each steps its coordinates in
// 16.16 fixed point from a start value by a per-pixel step (pixel k takes
// start + k * step), fetches a texel, an intensity or a colour, combines it
// with the destination and stores the result.
//
// 256 x 256 maps and tables are read from their start at
// (row << 8) | column, row and column the low 8 bits of the integer parts of
// v and u: coordinates and steps are unsigned words that wrap, so the map
// repeats every 256 texels both ways whatever the values. Any-size maps are
// read at row * width + column; a run whose two ends lie inside the map takes
// the plain loop, any other run clamps each texel to the map's edge, so no
// coordinate reads outside the map.
//
// Contract: count >= 1 (a count of 0 or less draws nothing); the caller
// provides maps of 256 x 256 (32-bit maps and tables 65536 pixels, 8-bit ones
// 65536 bytes) and destinations that hold the whole run. The operator loops
// take r8 = 0..35 (checked by the draw; any other value draws nothing).
// Every loop has a plain per-pixel reference; the 32-bit combining loops run
// four pixels at a time in SSE2 on the fast paths (see PixelPath.h), picked
// once per call. With AVX2 the 256 x 256 loops fetch their texels eight at a
// time with gathers; without it the average, saturating-add and lookup loops
// combine pixel by pixel, since texels fetched one by one into four-pixel
// words cost more than those combines save.
#include <cstddef>
#include <cstdint>

// The pixels an offsets table may address: the whole target.
struct PixelBounds {
  const uint32_t* begin = nullptr;
  size_t pixels = 0;
};

// The loops of the 256 x 256 32-bit styles (texture32bpp, offsets32bpp).
// `target` is read only by offsetsSpan.
using TextureLoop = void (*)(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst,
                             int count, int r8, PixelBounds target);
// T.
void textureCopySpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                     int r8, PixelBounds target);
// ((T & 0xFEFEFF) + (D & 0xFEFEFF)) >> 1.
void textureAverageSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst,
                        int count, int r8, PixelBounds target);
// s = (T & 0xFEFEFEFF) + (D & 0xFEFEFEFF); c = s & 0x01010100; s | (c - (c >> 7)).
void textureAddSaturatedSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst,
                             int count, int r8, PixelBounds target);
// D + T as one word.
void textureAddSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                    int r8, PixelBounds target);
// T, texels 0 leave the destination.
void textureKeySpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                    int r8, PixelBounds target);
// renderOpTable[r8](T, D).
void textureOpSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                   int r8, PixelBounds target);
// renderOpTable[r8](T, D), texels 0 leave the destination.
void textureKeyOpSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst,
                      int count, int r8, PixelBounds target);
// D := the target pixel at signed displacement T (in pixels) from D, left to
// right (a displacement into the part of the run already written reads the
// new value). A displacement that would read outside `target` leaves D.
void offsetsSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                 int r8, PixelBounds target);

// The any-size loops of textureAnysize32bpp over a width x height map.
using AnysizeLoop = void (*)(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width,
                             int height, uint32_t* dst, int count, int r8);
void anysizeCopySpan(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width, int height,
                     uint32_t* dst, int count, int r8);
void anysizeKeySpan(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width, int height,
                    uint32_t* dst, int count, int r8);
void anysizeOpSpan(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width, int height,
                   uint32_t* dst, int count, int r8);
void anysizeKeyOpSpan(int32_t u, int32_t v, int32_t du, int32_t dv, const uint32_t* map, int width, int height,
                      uint32_t* dst, int count, int r8);

// The gouraud32bpp loops: the colour of a pixel is (r & 0xFFFF0000) |
// ((g >> 16) & 255) << 8 | ((b >> 16) & 255): red's integer part above 255
// spills into the alpha byte, green and blue wrap at 256.
using GouraudLoop = void (*)(uint32_t r, uint32_t g, uint32_t b, uint32_t dr, uint32_t dg, uint32_t db,
                             uint32_t* dst, int count, int r8);
constexpr uint32_t gouraudColour(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFFFF0000u) | ((g >> 8) & 0xFF00u) | ((b >> 16) & 0xFFu);
}
void gouraudCopySpan(uint32_t r, uint32_t g, uint32_t b, uint32_t dr, uint32_t dg, uint32_t db, uint32_t* dst,
                     int count, int r8);
void gouraudOpSpan(uint32_t r, uint32_t g, uint32_t b, uint32_t dr, uint32_t dg, uint32_t db, uint32_t* dst,
                   int count, int r8);

// For blue, green and red: D's channel := lut8[D's channel * 256 + T's
// channel]; the alpha byte becomes T's (the display ignores it).
void textureLutSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint32_t* map, uint32_t* dst, int count,
                    const uint8_t* lut8);
// The byte destination := map8 texel.
void texture8Span(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint8_t* map, uint8_t* dst, int count);
// The byte destination := (i >> 16) & 255.
void gouraud8Span(uint32_t i, uint32_t di, uint8_t* dst, int count);
// lut32[((i >> 16) & 255) << 8 | map8 texel at (u, v)].
void textureGouraudSpan(uint32_t u, uint32_t v, uint32_t i, uint32_t du, uint32_t dv, uint32_t di,
                        const uint8_t* map, const uint32_t* lut32, uint32_t* dst, int count);
// lut32[lightmap texel at (a2, a3) << 8 | map texel at (a0, a1)].
void dualTextureSpan(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t da0, uint32_t da1, uint32_t da2,
                     uint32_t da3, const uint8_t* map, const uint8_t* lightmap, const uint32_t* lut32, uint32_t* dst,
                     int count);

// The texel index of 16.16 coordinates in a 256 x 256 map.
constexpr uint32_t texelIndex256(uint32_t u, uint32_t v) { return ((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu); }

// Whole-span loops: one call for a run of perspective blocks, each block of
// kBlockPixels pixels (the last one the rest) with its own start values and
// steps. A run gives exactly the pixels that the loop above gives called
// once per block, in order; it saves the call, the checks and the set-up of
// every block, and fetches the texels of the whole run before combining
// them. Attribute k of block b starts at start[b][k] and steps by step[b][k]
// (u, v, then a2 and a3 where the loop reads them).
constexpr int kBlockPixels = 16;
struct SpanBlocks {
  static constexpr int kMaxBlocks = 32;
  uint32_t start[kMaxBlocks][4];
  uint32_t step[kMaxBlocks][4];
};
// The texture loops' twin: count pixels over (count + 15) / 16 blocks.
using TextureBlocksLoop = void (*)(const SpanBlocks& blocks, const uint32_t* map, uint32_t* dst, int count, int r8,
                                   PixelBounds target);
// The twin of a texture loop, or null for a loop that has none.
TextureBlocksLoop textureBlocksLoopOf(TextureLoop loop);
void textureLutBlocks(const SpanBlocks& blocks, const uint32_t* map, uint32_t* dst, int count, const uint8_t* lut8);
void texture8Blocks(const SpanBlocks& blocks, const uint8_t* map, uint8_t* dst, int count);
void textureGouraudBlocks(const SpanBlocks& blocks, const uint8_t* map, const uint32_t* lut32, uint32_t* dst,
                          int count);
void dualTextureBlocks(const SpanBlocks& blocks, const uint8_t* map, const uint8_t* lightmap, const uint32_t* lut32,
                       uint32_t* dst, int count);
