#pragma once
// Which implementation the hot pixel routines run: the fast paths (SSE2,
// AVX2 and AVX-512 where the processor has them and a routine has such a
// path, string stores, loops the compiler vectorises), the fast paths limited
// to AVX2 or to SSE2 (the x86-64 baseline), so that tests reach every path on
// processors with wider units, or the plain per-pixel references that define
// them all. The choice is read
// once per call, never per pixel. The player always runs Fast; tests and
// benchmarks switch paths to hold them equal.
#include <cstddef>
#include <cstdint>

enum class PixelPath { Fast, Avx2, Sse2, Reference };

// The path and the processor's features are read inline: the span routines ask
// once per call, and the 3D fills make thousands of calls a frame.
namespace pixelpath {
inline PixelPath current = PixelPath::Fast;  // set by setPixelPath
// Asked once, at start-up (a plain load where it is read, no guard).
#if defined(__x86_64__)
inline const bool processorHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
inline const bool processorHasAvx512 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi");
}();
// AMD's cores (Zen 2 to Zen 4) run vpgatherdd slower than the plain loads
// it stands for; Intel's run it faster.
inline const bool processorGathersSlowly = [] {
  __builtin_cpu_init();
  return __builtin_cpu_is("amd") != 0;
}();
#else
inline const bool processorHasAvx2 = false;
inline const bool processorHasAvx512 = false;
inline const bool processorGathersSlowly = true;
#endif
// Whether the Fast path takes the AVX-512 routines; off only where a
// benchmark measures what an AVX2-only processor runs (limitFastPathsToAvx2).
inline bool fastPathTakesAvx512 = processorHasAvx512;
// Whether the AVX2 paths that read a table word per pixel (the linear remap's
// source words, the alpha blends' factor words) gather; the processor's
// choice, which tests switch to reach both forms.
inline bool tableReadsGather = !processorGathersSlowly;
}  // namespace pixelpath

void setPixelPath(PixelPath path);
inline PixelPath pixelPath() { return pixelpath::current; }
inline bool referencePixelPath() { return pixelPath() == PixelPath::Reference; }
// True on the Fast and Avx2 paths when the processor has AVX2, for the
// routines that have an AVX2 path.
inline bool avx2PixelPath() {
  return pixelpath::processorHasAvx2 && (pixelPath() == PixelPath::Fast || pixelPath() == PixelPath::Avx2);
}
// True on the Fast path when the processor has AVX-512 (F, BW, DQ, VL and
// VBMI), for the routines that have an AVX-512 path.
inline bool avx512PixelPath() { return pixelPath() == PixelPath::Fast && pixelpath::fastPathTakesAvx512; }
// Whether the processor has those AVX-512 parts, whatever the path; tests of
// the AVX-512 paths are skipped without them.
inline bool processorHasAvx512() { return pixelpath::processorHasAvx512; }
// The target of the functions of the AVX-512 paths: the parts checked above.
#define DEMOPLAYER_AVX512_TARGET "avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2,bmi,bmi2"
// Whether the AVX2 paths read a table word per pixel with one gather (else
// with one load per pixel); read once per call.
inline bool tableReadsGather() { return pixelpath::tableReadsGather; }
// For tests: either form, on any processor, until the next reset.
void setTableReadsGatherForTests(bool gather);
// Back to the fast paths (and the processor's table reads); for tests.
void resetPixelPathForTests();
// From now on the Fast path runs as on a processor without AVX-512, for the
// whole process; the benchmarks' AVX2-only setting.
void limitFastPathsToAvx2();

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
