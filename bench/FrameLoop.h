#pragma once
// The loop of the frame benchmarks: `body` once per iteration on the given
// pixel path (each row starts on the fast paths: BenchRun.h), counting
// `frameBytes` a frame.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "layers/pixels/PixelPath.h"

template <class Body>
void runFrameLoop(benchmark::State& state, PixelPath path, size_t frameBytes, Body body) {
  setPixelPath(path);
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frameBytes));
}
