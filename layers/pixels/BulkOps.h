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
// Copies n bytes; source and destination may overlap: the destination ends
// holding the source's bytes as they were before the call, as memmove does.
void copyBytes(void* dst, const void* src, size_t n);
// The same copy (the player's FPU-register variant; the bytes arrive unchanged).
void copyBytesFpu(void* dst, const void* src, size_t n);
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

// Enlarges by two with averages avg(p, q) = ((p & 0xFEFEFE) + (q & 0xFEFEFE))
// >> 1 (alpha 0): n output pixels per row and rows - 16 output rows (none
// when rows is 16 or less, or n below 1), output row j drawn from source row
// j / 2 (rows srcPitch pixels apart, output rows dstPitch). An even row puts
// p[x] at column 2x and avg(p[x], p[x + 1]) at 2x + 1; an odd row puts
// v = avg(p[x], p'[x]), p' the source row two rows further, at 2x and
// avg(v, the even row's pixel at 2x + 2, that is p[x + 1]) at 2x + 1.
// So source rows are read over n / 2 + 1 pixels, rows 0 to (rows - 17) / 2 + 2
// at most; the caller's buffers hold them. The destination is never read.
void enlarge2x32(uint32_t* dst, const uint32_t* src, int dstPitch, int srcPitch, int n, int rows);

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
