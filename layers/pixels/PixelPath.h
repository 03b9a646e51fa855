#pragma once
// Which implementation the hot pixel routines run: the fast paths (SSE2,
// AVX2 where the processor has it and a routine has such a path, string
// stores, loops the compiler vectorises), the fast paths limited to SSE2 (the
// x86-64 baseline, so that tests reach them on processors with wider units),
// or the plain per-pixel references that define them all. The choice is read
// once per call, never per pixel. The player always runs Fast; tests and
// benchmarks switch paths to hold them equal.
enum class PixelPath { Fast, Sse2, Reference };

void setPixelPath(PixelPath path);
PixelPath pixelPath();
inline bool referencePixelPath() { return pixelPath() == PixelPath::Reference; }
// True on the Fast path when the processor has AVX2, for the routines that
// have an AVX2 path.
bool avx2PixelPath();
// Back to the fast paths; for tests.
void resetPixelPathForTests();
