#pragma once
// The loop of the frame benchmarks: one call of `body` per iteration on the
// given pixel path (back to Fast afterwards), `frameBytes` counted per frame.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "layers/pixels/PixelPath.h"

template <class Body>
void runFrames(benchmark::State& state, PixelPath path, size_t frameBytes, Body body) {
  setPixelPath(path);
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  setPixelPath(PixelPath::Fast);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frameBytes));
}
