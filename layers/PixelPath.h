#pragma once
// Which implementation the hot pixel routines run: the fast paths (SSE2, or
// loops the compiler vectorises) or the plain per-pixel references that
// define them. The choice is read once per call, never per pixel. The player
// always runs the fast paths; tests and benchmarks switch to the references
// to hold the two equal.
enum class PixelPath { Fast, Reference };

void setPixelPath(PixelPath path);
PixelPath pixelPath();
inline bool referencePixelPath() { return pixelPath() == PixelPath::Reference; }
// Back to the fast paths; for tests.
void resetPixelPathForTests();
