#pragma once
// The run-wide frame stamp of the 3D engine. Every per-frame pass that must
// visit a shared vertex once (the vertex transform of the clipping stage, the
// projection of pool vertices, the texture scrolling of meshes) steps it and
// compares a vertex's stamp with it. It starts at 1 and only grows; a step
// that wraps skips 0, which is the stamp of a vertex never visited (pool
// vertices start zeroed), so a fresh vertex never looks visited.
#include <cstdint>

namespace framestamp {
inline uint32_t current = 1;  // read inline by the per-vertex passes; changed only below
}

// The current stamp, never 0.
inline uint32_t frameStamp() { return framestamp::current; }
// frameStamp += 1, in unsigned arithmetic, 0 skipped.
void stepFrameStamp();

// A vertex stamp word (the int32 `stamp` of MeshVertex) compared with and set
// to the current stamp by its bit pattern.
inline bool stampIsCurrent(int32_t stamp) { return static_cast<uint32_t>(stamp) == frameStamp(); }
inline void markWithFrameStamp(int32_t& stamp) { stamp = static_cast<int32_t>(frameStamp()); }

// Sets the stamp (1 by default; 0 is taken as 1); for tests.
void resetFrameStampForTests(uint32_t value = 1);
