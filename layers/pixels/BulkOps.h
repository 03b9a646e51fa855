#pragma once
// Bulk routines over pixels or bytes, and the 2 x 2 downsamplers.
//
// Contract: counts may be 0 (nothing happens); the caller provides buffers
// that hold the whole run; nothing clips, allocates or throws. fillSpan,
// copyBytes, addBytesSaturated and subtractBytesSaturated have a plain
// reference and a fast path, picked once per call (see PixelPath.h).
#include <cstddef>
#include <cstdint>

// dst[i] = value for count pixels.
void fillSpan(uint32_t* dst, uint32_t value, int count);
// Copies n bytes; source and destination may overlap.
void copyBytes(void* dst, const void* src, size_t n);
// Each of the n bytes: dst = min(255, dst + src); all four bytes of a pixel
// alike. Both work byte by byte in order: a destination that starts inside
// the source reads the bytes written before.
void addBytesSaturated(void* dst, const void* src, size_t n);
// Each byte: dst = max(0, dst - src).
void subtractBytesSaturated(void* dst, const void* src, size_t n);

// Output (srcWidth / 2) x (srcHeight / 2) packed pixels, each the mean of its
// 2 x 2 source block with the two low bits of every channel dropped first
// ((a & 0xFCFCFC) + (b & 0xFCFCFC) + (c & 0xFCFCFC) + (d & 0xFCFCFC)) >> 2,
// alpha 0. Source rows are srcWidth pixels apart; an odd last row or column
// is not read.
void downsample32(uint32_t* dst, const uint32_t* src, int srcWidth, int srcHeight);
// The byte twin: each output byte is (a + b + c + d) >> 2.
void downsample8(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight);

// The same means over an outWidth x outHeight block: output (x, y) at
// dst[y * dstPitch + x] from the source block at column 2x, row 2y, source
// rows srcPitch elements apart. The caller keeps both blocks inside their buffers.
struct DownsampleBlock {
  int outWidth = 0;
  int outHeight = 0;
  int dstPitch = 0;
  int srcPitch = 0;
};
void downsample32(uint32_t* dst, const uint32_t* src, const DownsampleBlock& block);
void downsample8(uint8_t* dst, const uint8_t* src, const DownsampleBlock& block);
