// The fog and the alpha map over a 640 x 480 frame of depth words, next to
// memcpy of the same bytes (the frame's pixels for the fog, the depth words
// for the map). The depths are those of a scene: a far background, which
// fog covers at one level, and bands of nearer surfaces. The *Reference rows
// run the per-pixel definitions.
//
// At 3840 x 2160, the fog and the depth runs of a Z-buffered frame each
// beside its physical limit, a plain loop that reads and writes the same
// bytes: the fog (of a colour it never steps over) reads the pixels and the
// depth words and writes the pixels, and runs beside the same limit over a
// frame on a ground of its own colour, which it steps over; the depth runs
// (leadingRunWriteColour over each row's polygon spans, as the flat filler
// calls it, every span visible) read and write the depth words and write the
// pixels.
#include "bench/BenchRun.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/FrameLoop.h"
#include "engine3d/raster/DepthRuns.h"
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

constexpr int k4kWidth = 3840;
constexpr int k4kHeight = 2160;
constexpr int k4kPixels = k4kWidth * k4kHeight;
constexpr uint32_t kFog4k = 0x00808080u;  // a fog that leaves its own colour
// One that does not: no pixel is ever stepped over, every depth word is read.
constexpr uint32_t kFog4kEveryPixel = 0x00838281u;

// A 4K frame: the fog's pixels and depths drawn as the 640 x 480 scene,
// stretched, and the same frame drawn on a ground of the fog's colour (its
// background, which the fog steps over without reading the depths); the spans a polygon row splits into, 8 to 263 pixels long, with
// the words of a surface slanting away (w of about 1/300, a step of 1e-7 per
// pixel), whose stored words the draw leaves equal (equal words pass).
struct DepthFrame4k {
  std::vector<uint32_t> pixels, groundPixels, depth, spanDepth, spanPixels;
  std::vector<int> spans;  // each row's span lengths, row after row, each row's summing to the width
  DepthFrame4k()
      : pixels(k4kPixels), groundPixels(k4kPixels), depth(k4kPixels), spanDepth(k4kPixels, 0), spanPixels(k4kPixels) {
    uint32_t seed = 7;
    const DepthFrame& small = frame();
    for (int y = 0; y < k4kHeight; ++y)
      for (int x = 0; x < k4kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int i = y * k4kWidth + x;
        pixels[i] = seed;
        depth[i] = small.depth[(y * kHeight / k4kHeight) * kWidth + x * kWidth / k4kWidth];
        groundPixels[i] = depth[i] == small.depth[0] ? kFog4k : seed;
      }
    for (int y = 0; y < k4kHeight; ++y)
      for (int left = k4kWidth; left > 0;) {
        seed = seed * 1664525u + 1013904223u;
        const int length = std::min(left, 8 + static_cast<int>(seed >> 24));
        spans.push_back(length);
        left -= length;
      }
  }
};

DepthFrame4k& frame4k() {
  static DepthFrame4k shared;
  return shared;
}

constexpr size_t kFog4kBytes = static_cast<size_t>(k4kPixels) * 4 * 3;  // pixels and depths read, pixels written
constexpr size_t kRuns4kBytes = static_cast<size_t>(k4kPixels) * 4 * 3;  // depths read and written, pixels written
constexpr uint32_t kSpanTag = 0x05000000;
constexpr uint32_t kSpanColour = 0x00336699;
const DepthSteps kSpanSteps = depthSteps(1.0f / 300.0f, 1e-7f);

void BM_FogSpan4k(benchmark::State& state) {
  runFrameLoop(state, PixelPath::Fast, kFog4kBytes,
               [] { fogSpan(frame4k().pixels.data(), frame4k().depth.data(), k4kPixels, kFog4kEveryPixel); });
}
void BM_FogSpan4kOverGround(benchmark::State& state) {
  runFrameLoop(state, PixelPath::Fast, kFog4kBytes,
               [] { fogSpan(frame4k().groundPixels.data(), frame4k().depth.data(), k4kPixels, kFog4k); });
}
// Every pixel and depth word read, every pixel written back.
void BM_FogSpan4kPlainLoop(benchmark::State& state) {
  runFrameLoop(state, PixelPath::Fast, kFog4kBytes, [] {
    uint32_t* __restrict pixels = frame4k().pixels.data();
    const uint32_t* __restrict depth = frame4k().depth.data();
    for (int i = 0; i < k4kPixels; ++i) pixels[i] ^= depth[i] & 0x00010101u;
  });
}

void BM_DepthRuns4k(benchmark::State& state) {
  int64_t visible = 0;
  runFrameLoop(state, PixelPath::Fast, kRuns4kBytes, [&] {
    DepthFrame4k& f = frame4k();
    const int* span = f.spans.data();
    for (int y = 0; y < k4kHeight; ++y)
      for (int x = 0; x < k4kWidth; x += *span++) {
        const size_t at = static_cast<size_t>(y) * k4kWidth + x;
        const LeadingRun run =
            leadingRunWriteColour(kSpanSteps, f.spanDepth.data() + at, f.spanPixels.data() + at, kSpanColour, *span,
                                  kSpanTag);
        visible += run.visible;
      }
  });
  benchmark::DoNotOptimize(visible);
}
// The same bytes in one pass: each depth word read and written back (with
// the frame's tag) and each pixel written.
void BM_DepthRuns4kPlainLoop(benchmark::State& state) {
  runFrameLoop(state, PixelPath::Fast, kRuns4kBytes, [] {
    uint32_t* __restrict depth = frame4k().spanDepth.data();
    uint32_t* __restrict pixels = frame4k().spanPixels.data();
    for (int i = 0; i < k4kPixels; ++i) {
      depth[i] |= kSpanTag;
      pixels[i] = kSpanColour;
    }
  });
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
BENCHMARK(BM_FogSpan4k);
BENCHMARK(BM_FogSpan4kPlainLoop);
BENCHMARK(BM_FogSpan4kOverGround);
BENCHMARK(BM_DepthRuns4k);
BENCHMARK(BM_DepthRuns4kPlainLoop);
