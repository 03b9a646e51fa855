// The blurs and transitions over 640 x 480 x 32-bit frames, beside what
// OpenCV, pixman and the C library do with the same bytes: the linear blur's
// row and column passes against cv::blur of the same box (mirrored edges
// against BORDER_REFLECT, one thread), the four-neighbour blur against
// cv::filter2D with that kernel and against memcpy, the soft pattern
// transition against pixman's OVER through an a8 mask, the hard one against
// memcpy (at 640 x 480 the copy is PixelBench's BM_Memcpy, of frames of the
// same size). The radial blur runs beside memcpy of its frame, at 640 x 480 and
// at 1920 x 1080 (at most 5 copies), at 640 x 480 also at intensity 0.6. The
// particle blur, the antialiasing filter and the smear run alone (a frame
// budget of 2 ms). *Reference rows run the plain per-pixel definitions. BM_FrameOfBlurWork fails when a frame allocates.
#include "bench/BenchRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects2d/BlurEngines.h"
#include "layers/pixels/FilterLoops.h"
#include "bench/FrameLoop.h"
#include "layers/pixels/PixelPath.h"
#include "support/HeapAllocationCount.h"

#if DEMOPLAYER_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if DEMOPLAYER_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr size_t kFrameBytes = static_cast<size_t>(kPixels) * 4;

struct Frames {
  std::vector<uint32_t> src, dst, scene;
  std::vector<uint8_t> pattern, noise;
  std::vector<Color32> glow;
  Frames() : src(kPixels), dst(kPixels), scene(kPixels), pattern(kPixels), noise(kPixels), glow(256) {
    uint32_t seed = 12345;
    for (int i = 0; i < kPixels; ++i) {
      seed = seed * 1664525u + 1013904223u;
      src[i] = seed & 0x00FFFFFFu;
      dst[i] = (seed * 7u + 3u) & 0x00FFFFFFu;
      // A picture with flat areas and edges: 16 x 16 tiles of two colours.
      scene[i] = ((i % kWidth / 16 + i / kWidth / 16) % 2) ? 0x00E0C0A0u : 0x00203040u;
      // A transition's order: a diamond from the centre, 4 levels more every 8 pixels.
      const int dx = i % kWidth - kWidth / 2, dy = i / kWidth - kHeight / 2;
      pattern[i] = static_cast<uint8_t>(std::min(255, 4 * ((std::abs(dx) + std::abs(dy)) / 8)));
      noise[i] = static_cast<uint8_t>(seed >> 24);
    }
    for (int i = 0; i < 256; ++i) glow[i].set(static_cast<uint32_t>(i) * 0x010101u);
  }
};

Frames& frames() {
  static Frames shared;
  return shared;
}

template <class Body>
void runFrames(benchmark::State& state, PixelPath path, Body body) {
  runFrameLoop(state, path, kFrameBytes, body);
}

LinearBlurEngine& linearEngine() {
  static LinearBlurEngine engine(kWidth, kHeight);
  return engine;
}

void linearPass(benchmark::State& state, bool vertical, PixelPath path) {
  LinearBlurEngine& engine = linearEngine();
  engine.wrapping = false;
  engine.setRadius(static_cast<int>(state.range(0)), vertical, kHeight);
  runFrames(state, path, [&] { engine.run(frames().dst.data(), frames().src.data(), vertical, kHeight); });
}
void BM_LinearRows(benchmark::State& state) { linearPass(state, false, PixelPath::Fast); }
void BM_LinearColumns(benchmark::State& state) { linearPass(state, true, PixelPath::Fast); }
void BM_LinearRowsReference(benchmark::State& state) { linearPass(state, false, PixelPath::Reference); }

void kernelFrame() { smoothLayer4(frames().dst.data(), frames().src.data(), kWidth, kHeight); }
void BM_KernelBlur(benchmark::State& state) { runFrames(state, PixelPath::Fast, kernelFrame); }
void BM_KernelBlurReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, kernelFrame); }

// The diamond order, or noise (every block on the edge: the fast path's worst case).
PatternWalk patternWalk(bool noise = false) {
  return {frames().dst.data(), frames().src.data(), (noise ? frames().noise : frames().pattern).data(),
          kWidth, kWidth, kWidth, kHeight};
}
void BM_PatternBool(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { patternTransitionBool(patternWalk(), 128); });
}
void BM_PatternAlpha(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { patternTransitionAlpha(patternWalk(), 128); });
}
void BM_PatternAlphaNoise(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { patternTransitionAlpha(patternWalk(true), 128); });
}
void BM_PatternAlphaReference(benchmark::State& state) {
  runFrames(state, PixelPath::Reference, [] { patternTransitionAlpha(patternWalk(), 128); });
}
void BM_PatternAdd(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { patternTransitionAdd(patternWalk(), 128, 32, frames().glow.data()); });
}

// The radial blur in place on a frame of `width` x `height` (its own copy of
// the noise frame), centre off the middle, on `path`.
void radialBlurFrame(benchmark::State& state, int width, int height, PixelPath path, float intensity = 0.9f,
                     float smoothness = 4.0f) {
  RadialBlurEngine engine(width, height);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = frames().src[i % kPixels];
  engine.setCenter(0.2f, -0.1f);
  engine.setIntensity(intensity);
  engine.setSmoothness(smoothness);
  runFrameLoop(state, path, pixels.size() * 4, [&] { engine.draw(pixels.data()); });
}
void BM_Radialblur(benchmark::State& state) { radialBlurFrame(state, kWidth, kHeight, PixelPath::Fast); }
void BM_RadialblurReference(benchmark::State& state) {
  radialBlurFrame(state, kWidth, kHeight, PixelPath::Reference);
}
void BM_Radialblur1080(benchmark::State& state) { radialBlurFrame(state, 1920, 1080, PixelPath::Fast); }
void BM_Radialblur1080Reference(benchmark::State& state) {
  radialBlurFrame(state, 1920, 1080, PixelPath::Reference);
}
void BM_Radialblur4k(benchmark::State& state) { radialBlurFrame(state, 3840, 2160, PixelPath::Fast, 0.5f, 8.0f); }
// The SSE2 path, as a processor without AVX2 runs it.
void BM_RadialblurSse2(benchmark::State& state) { radialBlurFrame(state, kWidth, kHeight, PixelPath::Sse2); }
void BM_Radialblur1080Sse2(benchmark::State& state) { radialBlurFrame(state, 1920, 1080, PixelPath::Sse2); }
// Intensity 0.6, a table no multiply fits alone (the sample demo's value),
// at the benchmark's smoothness and at the demo's 8.
void BM_RadialblurIntensity06(benchmark::State& state) {
  radialBlurFrame(state, kWidth, kHeight, PixelPath::Fast, 0.6f);
}
void BM_RadialblurIntensity06Smoothness8(benchmark::State& state) {
  radialBlurFrame(state, kWidth, kHeight, PixelPath::Fast, 0.6f, 8.0f);
}
void BM_RadialblurIntensity06Sse2(benchmark::State& state) {
  radialBlurFrame(state, kWidth, kHeight, PixelPath::Sse2, 0.6f);
}
// The peers of BM_Radialblur1080 and BM_Radialblur4k: the same frame's bytes copied.
void memcpyFrame(benchmark::State& state, int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  std::vector<uint32_t> from(bytes / 4, 0x00123456u), to(bytes / 4);
  runFrameLoop(state, PixelPath::Fast, bytes, [&] { std::memcpy(to.data(), from.data(), bytes); });
}
void BM_Memcpy1080(benchmark::State& state) { memcpyFrame(state, 1920, 1080); }
void BM_Memcpy4k(benchmark::State& state) { memcpyFrame(state, 3840, 2160); }

void BM_ParticleBlur(benchmark::State& state) {
  static ParticleBlurEngine engine(kWidth, kHeight);
  engine.sourcePixels = frames().src.data();
  engine.sourceWidth = kWidth;
  engine.sourceHeight = kHeight;
  runFrames(state, PixelPath::Fast, [] { engine.draw(frames().dst.data(), 0.5f); });
}

void antialiasFrame() { antialiasRows(frames().dst.data(), frames().scene.data(), kWidth, kHeight); }
void BM_Antialiasing(benchmark::State& state) { runFrames(state, PixelPath::Fast, antialiasFrame); }
void BM_AntialiasingReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, antialiasFrame); }

// EcouleImage32bpp "down" at 0.5: 240 row copies.
void BM_Ecoule(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    uint32_t* pixels = frames().dst.data();
    for (int y = 0; y < kHeight / 2; ++y)
      std::memcpy(pixels + static_cast<size_t>(y) * kWidth, pixels + static_cast<size_t>(kHeight / 2) * kWidth,
                  kWidth * 4);
  });
}

void BM_FrameOfBlurWork(benchmark::State& state) {
  LinearBlurEngine& linear = linearEngine();
  RadialBlurEngine radial(kWidth, kHeight);
  ParticleBlurEngine particle(kWidth, kHeight);
  particle.sourcePixels = frames().src.data();
  particle.sourceWidth = 64;
  particle.sourceHeight = 64;
  const long before = heapAllocations().load();
  for (auto _ : state) {
    linear.setRadius(8, true, kHeight);
    linear.run(frames().dst.data(), frames().dst.data(), true, kHeight);
    linear.run(frames().dst.data(), frames().dst.data(), false, kHeight);
    radial.setCenter(0.0f, 0.0f);
    radial.setIntensity(0.5f);
    radial.setSmoothness(2.0f);
    radial.draw(frames().dst.data());
    particle.draw(frames().dst.data(), 0.2f);
    kernelFrame();
    antialiasFrame();
    patternTransitionAlpha(patternWalk(), 100);
    patternTransitionAdd(patternWalk(), 100, 16, frames().glow.data());
    benchmark::ClobberMemory();
  }
  const long allocations = heapAllocations().load() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("the frame allocated");
}

BENCHMARK(BM_LinearRows)->Arg(1)->Arg(8)->Arg(24)->Arg(64);
BENCHMARK(BM_LinearColumns)->Arg(1)->Arg(8)->Arg(24)->Arg(64);
BENCHMARK(BM_LinearRowsReference)->Arg(8);
BENCHMARK(BM_KernelBlur);
BENCHMARK(BM_KernelBlurReference);
BENCHMARK(BM_PatternBool);
BENCHMARK(BM_PatternAlpha);
BENCHMARK(BM_PatternAlphaNoise);
BENCHMARK(BM_PatternAlphaReference);
BENCHMARK(BM_PatternAdd);
BENCHMARK(BM_Radialblur);
BENCHMARK(BM_RadialblurReference);
BENCHMARK(BM_Radialblur1080);
BENCHMARK(BM_Radialblur1080Reference);
BENCHMARK(BM_RadialblurSse2);
BENCHMARK(BM_Radialblur1080Sse2);
BENCHMARK(BM_RadialblurIntensity06);
BENCHMARK(BM_RadialblurIntensity06Smoothness8);
BENCHMARK(BM_RadialblurIntensity06Sse2);
BENCHMARK(BM_Memcpy1080);
BENCHMARK(BM_Radialblur4k);
BENCHMARK(BM_Memcpy4k);
BENCHMARK(BM_ParticleBlur);
BENCHMARK(BM_Antialiasing);
BENCHMARK(BM_AntialiasingReference);
BENCHMARK(BM_Ecoule);
BENCHMARK(BM_FrameOfBlurWork);

#if DEMOPLAYER_HAVE_OPENCV
cv::Mat mat(std::vector<uint32_t>& pixels) { return cv::Mat(kHeight, kWidth, CV_8UC4, pixels.data()); }

void openCvBlur(benchmark::State& state, bool vertical) {
  cv::setNumThreads(1);
  const int r = static_cast<int>(state.range(0));
  const cv::Size box = vertical ? cv::Size(1, 2 * r) : cv::Size(2 * r, 1);
  const cv::Point anchor = vertical ? cv::Point(0, r) : cv::Point(r, 0);
  cv::Mat source = mat(frames().src), target = mat(frames().dst);
  runFrames(state, PixelPath::Fast, [&] { cv::blur(source, target, box, anchor, cv::BORDER_REFLECT); });
}
void BM_OpenCvBlurRows(benchmark::State& state) { openCvBlur(state, false); }
void BM_OpenCvBlurColumns(benchmark::State& state) { openCvBlur(state, true); }

void BM_OpenCvFilter2DFourNeighbours(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, 0.25f, 0, 0.25f, 0, 0.25f, 0, 0.25f, 0);
  cv::Mat source = mat(frames().src), target = mat(frames().dst);
  runFrames(state, PixelPath::Fast, [&] { cv::filter2D(source, target, -1, kernel); });
}

BENCHMARK(BM_OpenCvBlurRows)->Arg(1)->Arg(8)->Arg(24)->Arg(64);
BENCHMARK(BM_OpenCvBlurColumns)->Arg(1)->Arg(8)->Arg(24)->Arg(64);
BENCHMARK(BM_OpenCvFilter2DFourNeighbours);
#endif

#if DEMOPLAYER_HAVE_PIXMAN
// The source over the target through the pattern as an a8 mask.
void BM_PixmanOverA8Mask(benchmark::State& state) {
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, frames().src.data(), kWidth * 4);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, frames().dst.data(), kWidth * 4);
  // The mask is the diamond order (as the transition's alpha band would be, at every pixel).
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                  reinterpret_cast<uint32_t*>(frames().pattern.data()), kWidth);
  runFrames(state, PixelPath::Fast, [&] {
    pixman_image_composite32(PIXMAN_OP_OVER, source, mask, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  });
  pixman_image_unref(mask);
  pixman_image_unref(target);
  pixman_image_unref(source);
}
BENCHMARK(BM_PixmanOverA8Mask);
#endif
}  // namespace
