// The block-grid warpers, the fire and the bump mapping over 640 x 480
// frames: Rotozoom32bpp (grid and blocks) beside pixman's nearest-neighbour
// affine transform with repeat on the same 256 x 256 texture; the block fill
// of Disto32bpp "warper" and "freeTunnel" at 8-pixel blocks beside the same
// pixman run, and each kind's node computation beside that fill; the fire's spread and
// the bump map beside memcpy of an 8-bit frame. The *Reference rows run the
// plain per-pixel definitions. A frame of all of them must allocate nothing:
// BM_FrameOfWarperWork counts heap allocations and fails when there is one.
#include "bench/BenchRun.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "effects2d/FireBumpCorners.h"
#include "effects2d/WarperEffects.h"
#include "effects2d/Warpers.h"
#include "bench/FrameLoop.h"
#include "layers/pixels/PixelPath.h"
#include "tests/support/HeapAllocationCount.h"

#if DEMOPLAYER_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {
// The rows share one set of generated pictures, and several overwrite its screen and frame8
// buffers, so no row may rely on what these hold at its start. Most rows hand a body and its bytes
// per frame to run; the node rows and the whole-frame row loop on their own. A warper's compute
// must come before its render calls, which fill blocks from the nodes it left.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr float kAngle = 0.3f;
constexpr float kZoom = 300.0f;

struct Images {
  std::vector<uint32_t> texture, screen;
  std::vector<uint8_t> texture8, bump, light, fire, frame8;
  // The sizes of 65536 are 256 x 256 maps; the others have one element for each screen pixel.
  Images() : texture(65536), screen(kPixels), texture8(65536), bump(kPixels), light(65536), fire(kPixels), frame8(kPixels) {
    uint32_t seed = 12345;
    for (size_t i = 0; i < texture.size(); ++i) {
      // The generator wraps modulo 2^32 from a fixed seed, so each process gets the same pictures.
      // Bytes are taken from the upper bits, as the low bits of such a generator repeat after
      // short periods.
      seed = seed * 1664525u + 1013904223u;
      texture[i] = seed;
      texture8[i] = static_cast<uint8_t>(seed >> 24);
      light[i] = static_cast<uint8_t>(seed >> 16);
    }
    for (int i = 0; i < kPixels; ++i) {
      const int x = i % kWidth, y = i / kWidth;
      // The product of sine and cosine stays within -1 and 1, so the value stays within 4 and 124
      // and always fits the byte.
      bump[i] = static_cast<uint8_t>(64 + 60 * std::sin(x * 0.05) * std::cos(y * 0.07));
      seed = seed * 1664525u + 1013904223u;
      // A shift by 25 leaves seven bits, so the fire starts with values from 0 to 127.
      fire[i] = static_cast<uint8_t>(seed >> 25);
    }
  }
};
Images& images() {
  static Images shared;
  return shared;
}

template <class Body>
void run(benchmark::State& state, PixelPath path, int64_t bytesPerFrame, Body body) {
  runFrameLoop(state, path, static_cast<size_t>(bytesPerFrame), body);
}

// One warper serves all callers, so its angle and zoom are set on every call, and a row starts
// from the same mapping whatever ran before it.
RotozoomWarper& rotozoom() {
  static RotozoomWarper warper(kWidth, kHeight, 16);
  warper.angle = kAngle;
  warper.zoom = kZoom;
  return warper;
}

void rotozoomFrame(benchmark::State& state, PixelPath path) {
  RotozoomWarper& w = rotozoom();
  Images& im = images();
  run(state, path, int64_t{kPixels} * 4, [&] {
    w.compute(0.0f);
    w.render32(im.screen.data(), im.texture.data(), kHeight);
  });
}
void BM_Rotozoom32bpp(benchmark::State& state) { rotozoomFrame(state, PixelPath::Fast); }
void BM_Rotozoom32bppReference(benchmark::State& state) { rotozoomFrame(state, PixelPath::Reference); }
BENCHMARK(BM_Rotozoom32bpp);
BENCHMARK(BM_Rotozoom32bppReference);

#if DEMOPLAYER_HAVE_PIXMAN
// The rotozoom's mapping: the texel step per pixel is the node step / 16.
void BM_PixmanAffineNearestRepeat(benchmark::State& state) {
  Images& im = images();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, im.texture.data(), 256 * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, im.screen.data(), kWidth * 4);
  // The steps are truncated to whole numbers before scaling. cos(0.3) * 300 = 286.6 becomes 286,
  // so c1 = 286 / 4096, about 0.0698 texels a pixel or 1.117 for a block of 16. The second axis is
  // a quarter turn on: -88.66 is cut towards zero to -88, not -89.
  const double c1 = std::trunc(std::cos(kAngle) * kZoom) / 4096.0, s1 = std::trunc(std::sin(kAngle) * kZoom) / 4096.0;
  const double c2 = std::trunc(std::cos(kAngle + 1.5707963267948966) * kZoom) / 4096.0;
  const double s2 = std::trunc(std::sin(kAngle + 1.5707963267948966) * kZoom) / 4096.0;
  pixman_transform_t m;
  pixman_transform_init_identity(&m);
  // Pixman's matrix takes a destination pixel to a source texel, so the steps go in as they are,
  // without inverting.
  m.matrix[0][0] = pixman_double_to_fixed(c1);
  m.matrix[0][1] = pixman_double_to_fixed(c2);
  m.matrix[1][0] = pixman_double_to_fixed(s1);
  m.matrix[1][1] = pixman_double_to_fixed(s2);
  // The offsets cancel the steps at the middle of the frame, so pixel (320, 240) lands on texel
  // (0, 0).
  m.matrix[0][2] = pixman_double_to_fixed(-(320.0 * c1 + 240.0 * c2));
  m.matrix[1][2] = pixman_double_to_fixed(-(320.0 * s1 + 240.0 * s2));
  pixman_image_set_transform(src, &m);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  // With the origin in mid-frame many coordinates are negative; without the repeat those samples
  // would be transparent instead of wrapping round the texture.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
  run(state, PixelPath::Fast, int64_t{kPixels} * 4,
      [&] { pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight); });
  // This releases the image objects only; the pixels belong to the shared pictures.
  pixman_image_unref(src);
  pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanAffineNearestRepeat);
#endif

// The block fill alone, after one computation of the grid.
void distoFill(benchmark::State& state, const char* type, PixelPath path) {
  std::unique_ptr<Warper> w = makeDistoWarper(type, kWidth, kHeight, 8);
  w->compute(12.0f);
  Images& im = images();
  run(state, path, int64_t{kPixels} * 4, [&] { w->render32(im.screen.data(), im.texture.data(), kHeight); });
}
void BM_DistoWarperFill(benchmark::State& state) { distoFill(state, "warper", PixelPath::Fast); }
void BM_DistoFreeTunnelFill(benchmark::State& state) { distoFill(state, "freeTunnel", PixelPath::Fast); }
void BM_DistoFreeTunnelFillReference(benchmark::State& state) { distoFill(state, "freeTunnel", PixelPath::Reference); }
BENCHMARK(BM_DistoWarperFill);
BENCHMARK(BM_DistoFreeTunnelFill);
BENCHMARK(BM_DistoFreeTunnelFillReference);

void BM_DistoLightFill(benchmark::State& state) {
  std::unique_ptr<Warper> w = makeDistoWarper("warper", kWidth, kHeight, 8);
  w->compute(12.0f);
  Images& im = images();
  // The light goes to an 8-bit frame, so a frame counts one byte a pixel where render32 counts
  // four.
  run(state, PixelPath::Fast, kPixels, [&] { w->renderLight(im.frame8.data(), kHeight); });
}
BENCHMARK(BM_DistoLightFill);

// The node computation of each kind (4941 nodes at 8-pixel blocks), beside
// the block fill it feeds; the Reference rows compute every node on its own.
const char* const kKinds[] = {"warper", "strell", "twirl", "freeTunnel", "freePlanes", "freeSphericalTunnel",
                              "freeRosace", "freeWarpedFloor"};
void distoNodes(benchmark::State& state, PixelPath path) {
  // Blocks of 8 pixels need a node on both outer edges: (640 / 8 + 1) * (480 / 8 + 1) = 81 * 61 =
  // 4941.
  std::unique_ptr<Warper> w = makeDistoWarper(kKinds[state.range(0)], kWidth, kHeight, 8);
  state.SetLabel(kKinds[state.range(0)]);
  float t = 0.0f;
  // The path is set by hand because this loop does not go through run and reports no byte rate.
  setPixelPath(path);
  for (auto _ : state) {
    // Time moves on at each pass, so the nodes are worked out for a new moment each time.
    w->compute(t += 0.01f);
    benchmark::ClobberMemory();
  }
}
void BM_DistoNodes(benchmark::State& state) { distoNodes(state, PixelPath::Fast); }
void BM_DistoNodesReference(benchmark::State& state) { distoNodes(state, PixelPath::Reference); }
// Both ends of the range are included, so 0 to 7 covers the eight names of kKinds; the bounds here
// and below must follow that array's length.
BENCHMARK(BM_DistoNodes)->DenseRange(0, 7);
BENCHMARK(BM_DistoNodesReference)->DenseRange(0, 7);

void BM_MemcpyFrame8(benchmark::State& state) {
  Images& im = images();
  run(state, PixelPath::Fast, kPixels, [&] { std::memcpy(im.frame8.data(), im.fire.data(), kPixels); });
}
BENCHMARK(BM_MemcpyFrame8);

void fireSpread(benchmark::State& state, PixelPath path) {
  Images& im = images();
  // The fire changes its pixels in place, so it gets a copy and the shared picture stays as
  // generated for the other rows.
  std::vector<uint8_t> pixels = im.fire;
  FireState fire(pixels.data(), kWidth, kHeight);
  run(state, path, kPixels, [&] {
    fire.seedFlame();
    // The seeding before this is the same for both paths and is part of the time measured.
    if (path == PixelPath::Reference)
      fire.spreadReference();
    else
      fire.spread();
  });
}
void BM_FireSpread(benchmark::State& state) { fireSpread(state, PixelPath::Fast); }
void BM_FireSpreadReference(benchmark::State& state) { fireSpread(state, PixelPath::Reference); }
BENCHMARK(BM_FireSpread);
BENCHMARK(BM_FireSpreadReference);

void bump(benchmark::State& state, bool reference) {
  Images& im = images();
  // The variant is picked by the flag alone, so the pixel path stays Fast for both rows.
  run(state, PixelPath::Fast, kPixels, [&] {
    (reference ? bumpLightReference : bumpLight)(im.frame8.data(), im.bump.data(), im.light.data(), kWidth, kHeight,
                                                 300, 200);
  });
}
void BM_BumpLightmap(benchmark::State& state) { bump(state, false); }
void BM_BumpLightmapReference(benchmark::State& state) { bump(state, true); }
BENCHMARK(BM_BumpLightmap);
BENCHMARK(BM_BumpLightmapReference);

void BM_FrameOfWarperWork(benchmark::State& state) {
  Images& im = images();
  RotozoomWarper& roto = rotozoom();
  std::unique_ptr<Warper> disto = makeDistoWarper("freeTunnel", kWidth, kHeight, 8);
  std::vector<uint8_t> firePixels = im.fire;
  FireState fire(firePixels.data(), kWidth, kHeight);
  CornerMask corners(kWidth, kHeight, 32, 0x00FF8000u);
  // The count is taken once the pictures, warpers, fire and corner mask exist, so their own
  // allocations stay out of the difference.
  const long before = heapAllocations().load();
  float t = 0.0f;
  for (auto _ : state) {
    roto.compute(t);
    roto.render32(im.screen.data(), im.texture.data(), kHeight);
    disto->compute(t);
    disto->render32(im.screen.data(), im.texture.data(), kHeight);
    disto->renderLight(im.frame8.data(), kHeight);
    fire.seedDots(8);
    fire.spread();
    bumpLight(im.frame8.data(), im.bump.data(), im.light.data(), kWidth, kHeight, 300, 200);
    // The corners come after both warpers, whose fills write to the same screen and would cover
    // them.
    corners.draw(im.screen.data());
    t += 0.02f;
    benchmark::ClobberMemory();
  }
  const long allocations = heapAllocations().load() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("the frame allocated");
}
BENCHMARK(BM_FrameOfWarperWork);
}  // namespace
