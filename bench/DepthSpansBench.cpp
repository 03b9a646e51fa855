// The fog and the alpha map over a 640 x 480 frame of depth words, next to
// memcpy of the same bytes (the frame's pixels for the fog, the depth words
// for the map). The depths are those of a scene: a far background, which
// fog covers at one level, and bands of nearer surfaces. The *Reference rows
// run the per-pixel definitions.
#include "bench/BenchRun.h"

#include <cstring>
#include <vector>

#include "bench/FrameLoop.h"
#include "layers/pixels/DepthSpans.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;

struct DepthFrame {
  std::vector<uint32_t> pixels, depth, copy;
  std::vector<uint8_t> alphas;
  DepthFrame() : pixels(kPixels), depth(kPixels), copy(kPixels), alphas(kPixels) {
    uint32_t seed = 99;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int i = y * kWidth + x;
        pixels[i] = seed;
        // A sphere-like patch in the middle, a floor below, background above.
        const int dx = x - kWidth / 2, dy = y - kHeight / 2;
        double z = 4000.0;
        if (dx * dx + dy * dy < 150 * 150) z = 200.0 + (dx * dx + dy * dy) / 40.0;
        else if (y > kHeight * 2 / 3) z = 300.0 + 20000.0 / (y - kHeight * 2 / 3 + 1);
        depth[i] = 0x05000000u | static_cast<uint32_t>(16777216.0 / z);
      }
  }
};

DepthFrame& frame() {
  static DepthFrame shared;
  return shared;
}

void BM_FogSpan(benchmark::State& state) {
  runFrameLoop(state, PixelPath::Fast, kPixels * 4, [] {
    fogSpan(frame().pixels.data(), frame().depth.data(), kPixels, 0x00808080u);
  });
}
void BM_FogSpanReference(benchmark::State& state) {
  runFrameLoop(state, PixelPath::Reference, kPixels * 4, [] {
    fogSpan(frame().pixels.data(), frame().depth.data(), kPixels, 0x00808080u);
  });
}
void BM_AlphamapSpan(benchmark::State& state) {
  runFrameLoop(state, PixelPath::Fast, kPixels * 4,
               [] { zbufferToAlphamapSpan(frame().alphas.data(), frame().depth.data(), kPixels); });
}
void BM_AlphamapSpanReference(benchmark::State& state) {
  runFrameLoop(state, PixelPath::Reference, kPixels * 4,
               [] { zbufferToAlphamapSpan(frame().alphas.data(), frame().depth.data(), kPixels); });
}
void BM_MemcpyDepthFrame(benchmark::State& state) {
  runFrameLoop(state, PixelPath::Fast, kPixels * 4,
               [] { std::memcpy(frame().copy.data(), frame().depth.data(), kPixels * 4); });
}
}  // namespace

BENCHMARK(BM_FogSpan);
BENCHMARK(BM_FogSpanReference);
BENCHMARK(BM_AlphamapSpan);
BENCHMARK(BM_AlphamapSpanReference);
BENCHMARK(BM_MemcpyDepthFrame);
