// The hot pixel kernels over 640 x 480 x 32-bit frames, next to what a C
// library or pixman does with the same bytes: fill and copy against memset
// and memcpy, the whole-rectangle saturating add and the k/32 level blends
// (every level 1..31) against pixman's ADD and OVER with a solid mask of
// k/32, the alpha maps against OVER through an a8 mask, the 16.16 scaled blit
// against pixman's nearest-neighbour scaling. The *Reference rows run the
// plain per-pixel definitions. A frame of pixel work must allocate nothing:
// BM_FrameOfPixelWork counts heap allocations and fails when there is one.
#include "bench/BenchRun.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "layers/pixels/Blits.h"
#include "layers/pixels/BulkOps.h"
#include "layers/surfaces/Layer32bpp.h"
#include "bench/FrameLoop.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/RenderSpans.h"
#include "tests/support/HeapAllocationCounter.h"

#if DEMOPLAYER_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr size_t kFrameBytes = static_cast<size_t>(kPixels) * 4;

struct Frames {
  std::vector<uint32_t> src, dst;
  Frames() : src(kPixels), dst(kPixels) {
    uint32_t seed = 12345;
    for (int i = 0; i < kPixels; ++i) {
      seed = seed * 1664525u + 1013904223u;
      src[i] = seed;
      dst[i] = seed * 7u + 3u;
    }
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

void BM_FillSpan(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { fillSpan(frames().dst.data(), 0x00336699, kPixels); });
}
void BM_Memset(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { std::memset(frames().dst.data(), 0x33, kFrameBytes); });
}
void BM_CopyBytes(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { copyBytes(frames().dst.data(), frames().src.data(), kFrameBytes); });
}
void BM_Memcpy(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { std::memcpy(frames().dst.data(), frames().src.data(), kFrameBytes); });
}

// The whole-rectangle saturating add (render 33 of Layer32bpp::blit).
void addFrame() { addBytesSaturated(frames().dst.data(), frames().src.data(), kFrameBytes); }
void BM_AddSaturated(benchmark::State& state) { runFrames(state, PixelPath::Fast, addFrame); }
void BM_AddSaturatedSse2(benchmark::State& state) { runFrames(state, PixelPath::Sse2, addFrame); }
void BM_AddSaturatedReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, addFrame); }

// Level k/32 of the render table, the source over the destination.
void levelFrame(int level) { opSpan(frames().dst.data(), frames().src.data(), kPixels, level); }
void BM_Level(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  runFrames(state, PixelPath::Fast, [level] { levelFrame(level); });
}
void BM_LevelReference(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  runFrames(state, PixelPath::Reference, [level] { levelFrame(level); });
}

// Blends with a level per pixel: by the source's own alpha bytes, which are
// random, so the level changes at nearly every pixel; and by one alpha map
// value for the whole frame, which keeps one level.
void alphaFrame() { alphaSpan(frames().dst.data(), frames().src.data(), kPixels); }
void BM_AlphaPerPixel(benchmark::State& state) { runFrames(state, PixelPath::Fast, alphaFrame); }
void BM_AlphaPerPixelSse2(benchmark::State& state) { runFrames(state, PixelPath::Sse2, alphaFrame); }
void BM_AlphaPerPixelReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, alphaFrame); }
// Alpha maps beside pixman's OVER through an a8 mask of the same bytes: a
// random map, whose level changes at nearly every pixel, and a constant one
// (100, level 13), one stretch of one level.
const std::vector<uint8_t>& randomMap() {
  static const std::vector<uint8_t> map = [] {
    std::vector<uint8_t> bytes(kPixels);
    uint32_t seed = 777;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
  }();
  return map;
}
const std::vector<uint8_t>& constantMap() {
  static const std::vector<uint8_t> map(kPixels, 100);
  return map;
}
const std::vector<uint8_t>& alphaMap(int which) { return which == 0 ? randomMap() : constantMap(); }
void BM_Alphamap(benchmark::State& state) {
  const uint8_t* map = alphaMap(static_cast<int>(state.range(0))).data();
  runFrames(state, PixelPath::Fast, [map] { alphamapSpan(frames().dst.data(), frames().src.data(), kPixels, map); });
}
void BM_AlphamapSse2(benchmark::State& state) {
  const uint8_t* map = alphaMap(static_cast<int>(state.range(0))).data();
  runFrames(state, PixelPath::Sse2, [map] { alphamapSpan(frames().dst.data(), frames().src.data(), kPixels, map); });
}
void BM_ColorAlphamap(benchmark::State& state) {
  const uint8_t* map = alphaMap(static_cast<int>(state.range(0))).data();
  runFrames(state, PixelPath::Fast, [map] { colorAlphamapSpan(frames().dst.data(), 0x00406080, kPixels, map); });
}
void BM_RemappedAlphamap(benchmark::State& state) {
  static const std::vector<uint8_t> remap = [] {
    std::vector<uint8_t> r(256);
    for (int i = 0; i < 256; ++i) r[i] = static_cast<uint8_t>(255 - i);
    return r;
  }();
  const uint8_t* map = alphaMap(static_cast<int>(state.range(0))).data();
  runFrames(state, PixelPath::Fast,
            [map] { remappedAlphamapSpan(frames().dst.data(), frames().src.data(), kPixels, map, remap.data()); });
}

// A 320 x 240 source scaled by two in 16.16 onto the frame.
ScaledBlit doubling() {
  ScaledBlit blit;
  blit.w = kWidth;
  blit.h = kHeight;
  blit.xStep = blit.yStep = 0x8000;
  blit.srcWidth = kWidth / 2;
  blit.srcHeight = kHeight / 2;
  blit.srcPitch = kWidth / 2;
  blit.dstPitch = kWidth;
  return blit;
}
void scaledFrame() { scaledBlitOp(frames().dst.data(), frames().src.data(), doubling(), 32); }
void BM_ScaledBlit(benchmark::State& state) { runFrames(state, PixelPath::Fast, scaledFrame); }
void BM_ScaledBlitReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, scaledFrame); }
// The same samples added with saturation (render 33), as the lens flare draws.
void scaledAddFrame() { scaledBlitOp(frames().dst.data(), frames().src.data(), doubling(), 33); }
void BM_ScaledBlitAdd(benchmark::State& state) { runFrames(state, PixelPath::Fast, scaledAddFrame); }
void BM_ScaledBlitAddSse2(benchmark::State& state) { runFrames(state, PixelPath::Sse2, scaledAddFrame); }
void BM_ScaledBlitAddReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, scaledAddFrame); }

// What one frame of a simple demo asks of the library: clear, a level blend,
// a saturating add, a scaled sprite and a fill through a Layer32bpp.
void BM_FrameOfPixelWork(benchmark::State& state) {
  Layer32bpp screen(frames().dst.data(), kWidth, kHeight);
  const long before = heapAllocations().load();
  for (auto _ : state) {
    screen.fill(0, kPixels, 32);
    screen.blit(frames().src.data(), kPixels, 16);
    screen.blit(frames().src.data(), kPixels, 33);
    scaledFrame();
    screen.cursorX = 100;
    screen.cursorY = 100;
    screen.fillRect(200, 100, 0x00FFFFFF, 8);
    benchmark::ClobberMemory();
  }
  const long allocations = heapAllocations().load() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("the frame allocated");
}

BENCHMARK(BM_FillSpan);
BENCHMARK(BM_Memset);
BENCHMARK(BM_CopyBytes);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_AddSaturated);
BENCHMARK(BM_AddSaturatedSse2);
BENCHMARK(BM_AddSaturatedReference);
BENCHMARK(BM_Level)->DenseRange(1, 31);
BENCHMARK(BM_LevelReference)->Arg(16);
BENCHMARK(BM_AlphaPerPixel);
BENCHMARK(BM_AlphaPerPixelSse2);
BENCHMARK(BM_AlphaPerPixelReference);
// Argument 0: the random map; 1: the constant map.
BENCHMARK(BM_Alphamap)->Arg(0)->Arg(1);
BENCHMARK(BM_AlphamapSse2)->Arg(0)->Arg(1);
BENCHMARK(BM_ColorAlphamap)->Arg(0)->Arg(1);
BENCHMARK(BM_RemappedAlphamap)->Arg(0)->Arg(1);
BENCHMARK(BM_ScaledBlit);
BENCHMARK(BM_ScaledBlitReference);
BENCHMARK(BM_ScaledBlitAdd);
BENCHMARK(BM_ScaledBlitAddSse2);
BENCHMARK(BM_ScaledBlitAddReference);
BENCHMARK(BM_FrameOfPixelWork);

#if DEMOPLAYER_HAVE_PIXMAN
pixman_image_t* wrap(std::vector<uint32_t>& pixels, int width, int height, pixman_format_code_t format) {
  return pixman_image_create_bits(format, width, height, pixels.data(), width * 4);
}

void BM_PixmanAdd(benchmark::State& state) {
  pixman_image_t* src = wrap(frames().src, kWidth, kHeight, PIXMAN_a8r8g8b8);
  pixman_image_t* dst = wrap(frames().dst, kWidth, kHeight, PIXMAN_a8r8g8b8);
  runFrames(state, PixelPath::Fast,
            [&] { pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight); });
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// OVER of an opaque source through a solid mask of alpha k/32: the same blend
// as level k.
void BM_PixmanOverSolidMask(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  pixman_image_t* src = wrap(frames().src, kWidth, kHeight, PIXMAN_x8r8g8b8);
  pixman_image_t* dst = wrap(frames().dst, kWidth, kHeight, PIXMAN_x8r8g8b8);
  pixman_color_t alpha = {0, 0, 0, static_cast<uint16_t>(level * 0xFFFF / 32)};
  pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
  runFrames(state, PixelPath::Fast,
            [&] { pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight); });
  pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// OVER of an opaque source through an a8 mask holding the alpha map's bytes.
void BM_PixmanOverA8Mask(benchmark::State& state) {
  std::vector<uint8_t> maskBytes = alphaMap(static_cast<int>(state.range(0)));
  pixman_image_t* src = wrap(frames().src, kWidth, kHeight, PIXMAN_x8r8g8b8);
  pixman_image_t* dst = wrap(frames().dst, kWidth, kHeight, PIXMAN_x8r8g8b8);
  pixman_image_t* mask =
      pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<uint32_t*>(maskBytes.data()), kWidth);
  runFrames(state, PixelPath::Fast,
            [&] { pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight); });
  pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// Nearest-neighbour halving transform of the half-size source under `op`
// (SRC for the scaled copy, ADD for the scaled saturating add).
void runPixmanNearestScale(benchmark::State& state, pixman_op_t op) {
  pixman_image_t* src = wrap(frames().src, kWidth / 2, kHeight / 2, PIXMAN_x8r8g8b8);
  pixman_image_t* dst = wrap(frames().dst, kWidth, kHeight, PIXMAN_x8r8g8b8);
  pixman_transform_t half;
  pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(src, &half);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  runFrames(state, PixelPath::Fast,
            [&] { pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight); });
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
void BM_PixmanNearestScale(benchmark::State& state) { runPixmanNearestScale(state, PIXMAN_OP_SRC); }
void BM_PixmanNearestScaleAdd(benchmark::State& state) { runPixmanNearestScale(state, PIXMAN_OP_ADD); }

BENCHMARK(BM_PixmanAdd);
BENCHMARK(BM_PixmanOverSolidMask)->DenseRange(1, 31);
BENCHMARK(BM_PixmanOverA8Mask)->Arg(0)->Arg(1);
BENCHMARK(BM_PixmanNearestScale);
BENCHMARK(BM_PixmanNearestScaleAdd);
#endif
}  // namespace
