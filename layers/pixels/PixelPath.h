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
#include <string>

enum class PixelPath { Fast, Avx2, Sse2, Reference };

// The path and the processor's features are read inline: the span routines ask
// once per call, and the 3D fills make thousands of calls a frame.
namespace pixelpath {
// The parts of AVX-512 that the AVX-512 paths use, each as the processor
// reports it: every path F, BW, DQ and VL (Skylake's and Cascade Lake's
// server cores have those), the paths other than the alpha blends VBMI too.
struct Avx512Parts {
  bool f, bw, dq, vl, vbmi;
  bool blends() const { return f && bw && dq && vl; }
  bool all() const { return blends() && vbmi; }
};
// Which AVX-512 paths a text or a check is about.
enum class Avx512Use { Every, Blends };
inline PixelPath current = PixelPath::Fast;  // set by setPixelPath
// Asked once, at start-up (a plain load where it is read, no guard).
#if defined(__x86_64__)
inline const bool processorHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
inline const Avx512Parts processorAvx512Parts = [] {
  __builtin_cpu_init();
  return Avx512Parts{__builtin_cpu_supports("avx512f") != 0, __builtin_cpu_supports("avx512bw") != 0,
                     __builtin_cpu_supports("avx512dq") != 0, __builtin_cpu_supports("avx512vl") != 0,
                     __builtin_cpu_supports("avx512vbmi") != 0};
}();
#else
inline const bool processorHasAvx2 = false;
inline const Avx512Parts processorAvx512Parts{};
#endif
inline const bool processorHasAvx512 = processorAvx512Parts.all();
// Whether the Fast path takes the AVX-512 routines the processor has; off
// only where a benchmark measures what an AVX2-only processor runs
// (limitFastPathsToAvx2).
inline bool fastPathTakesAvx512 = processorAvx512Parts.blends();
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
inline bool avx512PixelPath() {
  return pixelPath() == PixelPath::Fast && pixelpath::fastPathTakesAvx512 && pixelpath::processorHasAvx512;
}
// The same for the sixteen-pixel alpha blends, which need no VBMI: true on
// the Fast path when the processor has AVX-512 F, BW, DQ and VL.
inline bool avx512BlendPixelPath() { return pixelPath() == PixelPath::Fast && pixelpath::fastPathTakesAvx512; }
// Whether the processor has the AVX-512 parts of those paths, whatever the
// path; tests of the AVX-512 paths are skipped without them.
inline bool processorHasAvx512(pixelpath::Avx512Use use = pixelpath::Avx512Use::Every) {
  return use == pixelpath::Avx512Use::Every ? pixelpath::processorAvx512Parts.all()
                                            : pixelpath::processorAvx512Parts.blends();
}
// What a processor lacks of the parts those paths need, for skip messages
// and reports: "the processor has no AVX-512 " and the missing parts, as
// "VBMI" or "F, BW, DQ, VL or VBMI"; empty when it has them all. Of this
// processor, or of the parts given.
std::string missingAvx512Text(pixelpath::Avx512Use use = pixelpath::Avx512Use::Every,
                              const pixelpath::Avx512Parts& has = pixelpath::processorAvx512Parts);
// The targets of the functions of the AVX-512 paths: the parts checked above.
#define DEMOPLAYER_AVX512_TARGET "avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2,bmi,bmi2"
#define DEMOPLAYER_AVX512_BLEND_TARGET "avx512f,avx512bw,avx512dq,avx512vl,avx2,bmi,bmi2"
// Back to the fast paths; for tests.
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
