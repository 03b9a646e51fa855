#pragma once
// Block and scaled blits of 32-bit pixels through the render operations.
//
// Contract:
// - A render value outside 0..35 draws nothing; w or h below 1 draws nothing.
// - blitKeyOp does not clip: the caller (Layer32bpp's rectangle operations,
//   the sprite blitters) passes a destination block that lies inside its
//   layer and a source block that lies inside its image. Pitches are in pixels.
// - The scaled blits clip nothing either, but they check once per call that
//   every sample lies inside the source image (srcWidth x srcHeight, at most
//   65535 pixels wide) and draw nothing when one would not; the destination
//   block is the caller's to keep inside its layer.
#include <cstdint>

// For each pixel of a w x h block: a source word 0 leaves the destination,
// any other goes through op(src, dst). Rows advance by srcPitch and dstPitch.
void blitKeyOp(uint32_t* dst, const uint32_t* src, int w, int h, int srcPitch, int dstPitch, int render);
// As blitKeyOp without the test for 0: every pixel dst = op(src, dst).
void blitOp(uint32_t* dst, const uint32_t* src, int w, int h, int srcPitch, int dstPitch, int render);
// A render value per pixel: v = the map byte (map rows advance by srcPitch,
// as the source's) or the source pixel's alpha byte; dst = renderOpTable[v]
// (src, dst), so 0 keeps and 32 copies. A byte above 35 names no operation
// and leaves the pixel. The caller keeps both blocks inside their buffers.
void blitLevelmap(uint32_t* dst, const uint32_t* src, const uint8_t* map, int w, int h, int srcPitch, int dstPitch);
void blitLevelAlpha(uint32_t* dst, const uint32_t* src, int w, int h, int srcPitch, int dstPitch);

// Nearest-pixel sampling in 16.16 fixed point: output pixel (i, j) of the
// w x h block takes the source pixel at column floor((xStart + i * xStep) /
// 65536) and row floor((yStart + j * yStep) / 65536). Steps may be negative.
struct ScaledBlit {
  int32_t xStart = 0;
  int32_t yStart = 0;
  int32_t xStep = 0x10000;
  int32_t yStep = 0x10000;
  int w = 0;
  int h = 0;
  int srcWidth = 0;
  int srcHeight = 0;
  int srcPitch = 0;  // pixels (and map bytes) from one source row to the next
  int dstPitch = 0;
};

// True when every sample of the blit lies inside the source image.
bool scaledBlitInsideSource(const ScaledBlit& blit);

// dst = op(sample, dst).
void scaledBlitOp(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit, int render);
// As scaledBlitOp; a sample equal to 0 leaves the destination.
void scaledBlitKeyOp(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit, int render);
// dst = aop(v)(sample, dst), v the map byte at the sample's place (the map has
// the source's size and pitch).
void scaledBlitAlphamap(uint32_t* dst, const uint32_t* src, const uint8_t* map, const ScaledBlit& blit);
// dst = aop(a)(sample, dst), a the sample's alpha byte; a = 0 leaves dst.
void scaledBlitAlpha(uint32_t* dst, const uint32_t* src, const ScaledBlit& blit);
