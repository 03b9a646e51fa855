#pragma once
// Many short runs of one colour along a row, filled in one call: the dashes
// of a noise line, a few pixels each, where a call per run would cost more
// than its stores.
//
// Contract: every run lies inside the row (0 <= x, length >= 0, x + length
// within the caller's buffer); runs may touch, overlap or come in any order
// (each pixel of every run ends up `value`). Nothing clips, allocates or
// throws. The reference fills each run through fillSpan; the fast paths
// (AVX-512 or AVX2 stores at both ends of a run, SSE2 word stores), picked
// once per call (PixelPath.h), give the same pixels.
#include <cstdint>

struct PixelRun {
  int x;
  int length;
};

// row[x .. x + length - 1] = value for each of the count runs.
void fillRuns(uint32_t* row, const PixelRun* runs, int count, uint32_t value);
