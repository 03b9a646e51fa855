#pragma once
// Which implementation the hot pixel routines run: the fast paths (SSE2,
// AVX2 where the processor has it and a routine has such a path, string
// stores, loops the compiler vectorises), the fast paths limited to SSE2 (the
// x86-64 baseline, so that tests reach them on processors with wider units),
// or the plain per-pixel references that define them all. The choice is read
// once per call, never per pixel. The player always runs Fast; tests and
// benchmarks switch paths to hold them equal.
#include <cstddef>
#include <cstdint>

enum class PixelPath { Fast, Sse2, Reference };

// The path and the processor's AVX2 are read inline: the span routines ask
// once per call, and the 3D fills make thousands of calls a frame.
namespace pixelpath {
inline PixelPath current = PixelPath::Fast;  // set by setPixelPath
// Asked once, at start-up (a plain load where it is read, no guard).
#if defined(__x86_64__)
inline const bool processorHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#else
inline const bool processorHasAvx2 = false;
#endif
}  // namespace pixelpath

void setPixelPath(PixelPath path);
inline PixelPath pixelPath() { return pixelpath::current; }
inline bool referencePixelPath() { return pixelPath() == PixelPath::Reference; }
// True on the Fast path when the processor has AVX2, for the routines that
// have an AVX2 path.
inline bool avx2PixelPath() { return pixelPath() == PixelPath::Fast && pixelpath::processorHasAvx2; }
// Back to the fast paths; for tests.
void resetPixelPathForTests();

// A run of `bytes` bytes that reads `source` and writes `destination` front
// to back is defined in that order: where the destination starts ahead of
// the source by less than the run (a layer drawn onto itself with a shift),
// later reads see earlier writes, and only the in-order path gives that
// result. The fast paths check this once per call.
inline bool writesAheadOfReads(const void* source, const void* destination, size_t bytes) {
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(destination) - reinterpret_cast<uintptr_t>(source);
  return ahead != 0 && ahead < bytes;
}
// True when the two byte ranges share a byte.
inline bool rangesMeet(const void* a, size_t aBytes, const void* b, size_t bBytes) {
  const uintptr_t from = reinterpret_cast<uintptr_t>(a), to = reinterpret_cast<uintptr_t>(b);
  return from < to + bBytes && to < from + aBytes;
}
