// The polygon span loops over 640 x 480 x 32-bit frames, one call per row,
// (the texture32bpp runs row: the filler entry once per short run) beside
// memcpy of the same bytes: every loop on each pixel path (Fast, SSE2,
// the per-pixel reference; argument 1 = 0, 1, 2), the depth helpers, and
// whole full-screen quads through the painter and depth-buffered draws.
// Rates are pixels per second (items) and bytes of the destination.
#include "bench/BenchRun.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/FrameLoop.h"
#include "engine3d/raster/DepthRuns.h"
#include "engine3d/raster/DrawStyle.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/raster/PolygonDraw.h"
#include "engine3d/raster/SpanFillers.h"
#include "engine3d/raster/SpanLoops.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "layers/surfaces/Zbuffer.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr size_t kFrameBytes = static_cast<size_t>(kPixels) * 4;

// One set of buffers serves the rows in this file: a frame each of destination, source and depth
// words, and maps and tables of 65536 entries, enough for a 256 x 256 map. Depth starts at zero.
struct Buffers {
  std::vector<uint32_t> dst, src, map, lut32, depth;
  std::vector<uint8_t> map8, lut8;
  Buffers()
      : dst(kPixels), src(kPixels), map(65536), lut32(65536), depth(kPixels, 0), map8(65536), lut8(65536) {
    uint32_t seed = 99;
    // The fixed seed makes the contents the same in each run. Unsigned overflow wraps, which gives
    // the generator its modulus of 2^32.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (uint32_t& p : dst) p = next();
    for (uint32_t& p : src) p = next();
    for (uint32_t& p : map) p = next() | 1;  // no key holes
    for (uint32_t& p : lut32) p = next();
    // The top byte is taken because the low bits of such a generator repeat after very few steps;
    // the lowest one merely alternates.
    for (uint8_t& b : map8) b = static_cast<uint8_t>(next() >> 24);
    for (uint8_t& b : lut8) b = static_cast<uint8_t>(next() >> 24);
  }
};

// Built on the first call. The benchmarks call it before their timed loops, so filling the vectors
// is not measured.
Buffers& buffers() {
  static Buffers shared;
  return shared;
}

// Texture steps of a slightly rotated, scaled map: 0.9 texels across, 0.2 down.
constexpr uint32_t kDu = 58982, kDv = 13107;

struct NamedLoop {
  const char* name;
  void (*row)(uint32_t* dst, int row);
};

// Starts are 16.16 fixed point. At row 479, u is 467983, about 7.1 texels, while v moves down one
// whole texel per row.
uint32_t rowU(int row) { return static_cast<uint32_t>(row) * 977u; }
uint32_t rowV(int row) { return static_cast<uint32_t>(row) << 16; }

// The loop and r8 are template arguments so that each instantiation has the plain signature kLoops
// stores.
template <TextureLoop loop, int r8>
void textureRow(uint32_t* dst, int row) {
  Buffers& b = buffers();
  // The last argument describes the whole destination frame, not this row, so dst has to point
  // into buffers().dst.
  loop(rowU(row), rowV(row), kDu, kDv, b.map.data(), dst, kWidth, r8, {b.dst.data(), b.dst.size()});
}
template <AnysizeLoop loop, int r8>
void anysizeRow(uint32_t* dst, int row) {
  // The step of 6553 is a tenth of a texel, so 640 pixels cross about 64 texels and u stays below
  // the width of 256.
  loop(static_cast<int32_t>(rowU(row) & 0xFFFFFF), static_cast<int32_t>(row) << 16, 6553, 0, buffers().map.data(),
       256, 256, dst, kWidth, r8);
}
template <GouraudLoop loop, int r8>
void gouraudRow(uint32_t* dst, int row) {
  // The negative step relies on wrapping addition: from 200 << 16, 640 steps of -5000 leave
  // 9907200, which is 151 in the upper half.
  loop(static_cast<uint32_t>(row) << 15, 40u << 16, 200u << 16, 6000, 9000, static_cast<uint32_t>(-5000), dst,
       kWidth, r8);
}
void lutRow(uint32_t* dst, int row) {
  textureLutSpan(rowU(row), rowV(row), kDu, kDv, buffers().map.data(), dst, kWidth, buffers().lut8.data());
}
void texture8Row(uint32_t* dst, int row) {
  // Pixels are single bytes here, so the loop fills the first 640 of the row's 2560 bytes.
  texture8Span(rowU(row), rowV(row), kDu, kDv, buffers().map8.data(), reinterpret_cast<uint8_t*>(dst), kWidth);
}
void gouraud8Row(uint32_t* dst, int row) {
  gouraud8Span(static_cast<uint32_t>(row) << 16, 3000, reinterpret_cast<uint8_t*>(dst), kWidth);
}
void textureGouraudRow(uint32_t* dst, int row) {
  textureGouraudSpan(rowU(row), rowV(row), 30u << 16, kDu, kDv, 9000, buffers().map8.data(), buffers().lut32.data(),
                     dst, kWidth);
}
void dualTextureRow(uint32_t* dst, int row) {
  // The second set of coordinates is the first with u and v swapped, so the two walks cross the
  // same map in different directions.
  dualTextureSpan(rowU(row), rowV(row), rowV(row), rowU(row), kDu, kDv, kDv, kDu, buffers().map8.data(),
                  buffers().map8.data(), buffers().lut32.data(), dst, kWidth);
}
// A texture32bpp row as the Z-buffer draw hands it over: runs of 1 to 23
// pixels, each through the filler entry with its own perspective set-up.
void textureRunsRow(uint32_t* dst, int row) {
  // Made once and kept, since each span holds a pointer to it. Its map pointer stays good because
  // the shared buffers are never resized.
  static DrawStyle style = [] {
    DrawStyle s;
    s.draws = true;
    s.style = MaterialStyle::texture32bpp;
    s.render = 32;
    s.map32 = buffers().map.data();
    return s;
  }();
  DrawSettings settings;
  settings.textureLoop = &textureCopySpan;
  settings.target = {buffers().dst.data(), buffers().dst.size()};
  SpanRecord span;
  span.style = &style;
  // Called once per row, when the span has only its style. The fields set in the loop below differ
  // from run to run and can't influence this choice.
  const SpanFill fill = TextureSpanFiller::prepare(span, settings);
  const float w = 0.4f + 0.0005f * static_cast<float>(row), gw = 0.0002f;
  // Starting k at the row number gives neighbouring rows different sequences of run lengths.
  for (int x = 0, k = row; x < kWidth; ++k) {
    // Row 0 begins with runs of 1, 8, 15, 22 and 6 pixels. As 7 and 23 share no factor, 23
    // successive unclipped runs take each length once; the minimum stops the last run at the row's
    // end.
    const int n = std::min(1 + (k * 7) % 23, kWidth - x);
    const float wx = w + gw * static_cast<float>(x);
    span.w = wx;
    span.gw = gw;
    // Coordinates are passed multiplied by w. At x = 100, dividing a[0] by w gives back u = 93.
    span.a[0] = (3.0f + 0.9f * static_cast<float>(x)) * wx;
    span.a[1] = (0.2f * static_cast<float>(x + row)) * wx;
    span.g[0] = 0.9f * wx;
    span.g[1] = 0.2f * wx;
    span.count = n;
    span.destination = dst + x;
    fill(span, settings);
    x += n;
  }
}
void memcpyRow(uint32_t* dst, int row) {
  std::memcpy(dst, buffers().src.data() + static_cast<size_t>(row) * kWidth, kWidth * 4);
}

// The index in this table is argument 0 of BM_SpanLoop. memcpy has to stay first, because
// spanLoopArgs treats entry 0 specially.
const NamedLoop kLoops[] = {
    {"memcpy", &memcpyRow},
    {"textureCopySpan", &textureRow<&textureCopySpan, 32>},
    {"textureAverageSpan", &textureRow<&textureAverageSpan, 16>},
    {"textureAddSaturatedSpan", &textureRow<&textureAddSaturatedSpan, 33>},
    {"textureAddSpan", &textureRow<&textureAddSpan, 35>},
    {"textureKeySpan", &textureRow<&textureKeySpan, 32>},
    {"textureOpSpan/12", &textureRow<&textureOpSpan, 12>},
    {"textureKeyOpSpan/33", &textureRow<&textureKeyOpSpan, 33>},
    {"offsetsSpan", &textureRow<&offsetsSpan, 0>},
    {"anysizeCopySpan", &anysizeRow<&anysizeCopySpan, 32>},
    {"anysizeKeySpan", &anysizeRow<&anysizeKeySpan, 32>},
    {"anysizeOpSpan/12", &anysizeRow<&anysizeOpSpan, 12>},
    {"anysizeKeyOpSpan/33", &anysizeRow<&anysizeKeyOpSpan, 33>},
    {"gouraudCopySpan", &gouraudRow<&gouraudCopySpan, 32>},
    {"gouraudOpSpan/12", &gouraudRow<&gouraudOpSpan, 12>},
    {"textureLutSpan", &lutRow},
    {"texture8Span", &texture8Row},
    {"gouraud8Span", &gouraud8Row},
    {"textureGouraudSpan", &textureGouraudRow},
    {"dualTextureSpan", &dualTextureRow},
    {"texture32bpp runs of 1-23", &textureRunsRow},
};
constexpr int kLoopCount = static_cast<int>(sizeof(kLoops) / sizeof(kLoops[0]));
// Paths and names share one index, so both arrays must keep the same order and length, and
// spanLoopArgs must count as many.
constexpr PixelPath kPaths[] = {PixelPath::Fast, PixelPath::Sse2, PixelPath::Reference};
constexpr const char* kPathNames[] = {"fast", "sse2", "reference"};

void BM_SpanLoop(benchmark::State& state) {
  const NamedLoop& loop = kLoops[state.range(0)];
  const int path = static_cast<int>(state.range(1));
  state.SetLabel(std::string(loop.name) + " " + kPathNames[path]);
  uint32_t* dst = buffers().dst.data();
  runFrameLoop(state, kPaths[path], kFrameBytes, [&] {
    for (int row = 0; row < kHeight; ++row) loop.row(dst + static_cast<size_t>(row) * kWidth, row);
  });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPixels);
}

void spanLoopArgs(benchmark::internal::Benchmark* b) {
  // memcpy has no pixel paths, so it gets one row; the other 20 loops get three each, 61 rows in
  // all.
  b->Args({0, 0});
  for (int loop = 1; loop < kLoopCount; ++loop)
    for (int path = 0; path < 3; ++path) b->Args({loop, path});
}
BENCHMARK(BM_SpanLoop)->Apply(spanLoopArgs);

// The three depth helpers over a frame whose stored words all pass (the
// longest runs), one call per row.
void BM_DepthRuns(benchmark::State& state) {
  const int helper = static_cast<int>(state.range(0));
  static const char* const kNames[] = {"skipHiddenRun (nothing hidden)", "visibleRun", "visibleRunWrite"};
  state.SetLabel(kNames[helper]);
  uint32_t* depth = buffers().depth.data();
  // An earlier row may have left depth values in the shared buffer, which could hide pixels and
  // shorten the runs.
  std::memset(depth, 0, kFrameBytes);
  int64_t counted = 0;
  runFrameLoop(state, PixelPath::Fast, kFrameBytes, [&] {
    for (int row = 0; row < kHeight; ++row) {
      uint32_t* words = depth + static_cast<size_t>(row) * kWidth;
      const float w = 0.25f + static_cast<float>(state.iterations() & 1) * 0.001f;
      if (helper == 0) counted += skipHiddenRun(w, 1e-7f, words, kWidth, 0x01000000);
      if (helper == 1) counted += visibleRun(w, 1e-7f, words, kWidth, 0x01000000);
      if (helper == 2) counted += visibleRunWrite(w, 1e-7f, words, kWidth, 0x01000000);
    }
  });
  // Using the sum keeps the compiler from dropping helper calls whose results would otherwise go
  // unread.
  benchmark::DoNotOptimize(counted);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPixels);
}
BENCHMARK(BM_DepthRuns)->DenseRange(0, 2);

// A full-screen quad through the painter or the depth-buffered draw, flat,
// gouraud or textured (argument 0 = 0, 1, 2; argument 1 = painter 0, depth 1).
// The gouraud quad's colours do not lie on one plane, so it is drawn as its
// two triangles; argument 0 = 3 is a gouraud quad facing the camera whose
// colours do (red and blue across, green down), drawn whole, and 4 a
// textureGouraud32bpp quad facing the camera, the map across it once and the
// intensity falling from 200 to 20 across.
DrawStyle gStyle;
// The draws ask for a style per material. This answers with gStyle whatever the material, so
// gStyle must be set before drawing.
DrawStyle quadStyle(const Material*) { return gStyle; }

void BM_FullScreenQuad(benchmark::State& state) {
  static const char* const kStyles[] = {"flatColor32bpp", "gouraud32bpp", "texture32bpp", "gouraud32bpp planar",
                                        "textureGouraud32bpp"};
  const int style = static_cast<int>(state.range(0));
  const bool depthBuffered = state.range(1) != 0;
  state.SetLabel(std::string(kStyles[style]) + (depthBuffered ? " zbuffer" : " painter"));
  // Starts from defaults so that nothing set by the previous row carries over.
  gStyle = DrawStyle{};
  gStyle.draws = true;
  const bool planar = style == 3, textureGouraud = style == 4;
  gStyle.style = style == 0                 ? MaterialStyle::flatColor32bpp
                 : style == 1 || planar ? MaterialStyle::gouraud32bpp
                 : textureGouraud       ? MaterialStyle::textureGouraud32bpp
                                            : MaterialStyle::texture32bpp;
  gStyle.map32 = buffers().map.data();
  gStyle.map8 = buffers().map8.data();
  gStyle.lut32 = buffers().lut32.data();
  // The polygon lists are shared state: they are set up before the first add() and released after
  // the loop.
  initPolygonLists(4, 8, 0);
  initZbufferList(4);
  Layer32bpp target(buffers().dst.data(), kWidth, kHeight);
  Layer32bpp depthLayer(buffers().depth.data(), kWidth, kHeight);
  Zbuffer zbuffer(depthLayer);
  const Window window(target);
  PolygonBuffers& b = polygonBuffers();
  const float corners[4][2] = {{0, 0}, {0, kHeight}, {kWidth, kHeight}, {kWidth, 0}};
  // On a rectangle, values lie on one plane when opposite corners have equal sums. Blue gives 255
  // + 0 against 0 + 128 here, but 255 + 0 on both diagonals in `even`.
  const float uneven[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 128}};
  const float even[4][3] = {{0, 0, 255}, {0, 255, 255}, {255, 255, 0}, {255, 0, 0}};
  const float mapped[4][3] = {{0, 0, 200}, {0, 256, 200}, {256, 256, 20}, {256, 0, 20}};  // u, v, intensity
  const auto& attributes = planar ? even : textureGouraud ? mapped : uneven;
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration refills the lists from the start; otherwise they would grow by a quad per
    // frame.
    b.resetCounts();
    ProjectedPolygon& p = b.polygons.add();
    p = ProjectedPolygon{};
    p.color = 0x00336699;
    for (int i = 0; i < 4; ++i) {
      ProjectedVertex& v = b.vertices.add();
      // Quads facing the camera have the same w throughout. The others alternate 0.5 and 0.4 from
      // corner to corner, so perspective varies across them.
      const float w = planar || textureGouraud ? 0.5f : 0.5f - 0.1f * static_cast<float>(i & 1);
      // Attributes are stored times w: a u of 256 at w = 0.5 becomes 128.
      v = ProjectedVertex{corners[i][0], corners[i][1] - 0.5f, static_cast<int32_t>(corners[i][1]),
                          {attributes[i][0] * w, attributes[i][1] * w, attributes[i][2] * w, 0}, w};
      p.vertices[p.count++] = &v;
    }
    // A new tag each frame makes the depth words of earlier frames out of date without clearing
    // them. After 0x7F000000 the mask brings it back to 0, where old words would carry higher
    // tags, so the buffer is cleared then, outside the timing.
    zbuffer.frameTag = (zbuffer.frameTag + 0x01000000) & 0x7F000000;
    if (zbuffer.frameTag == 0) std::memset(buffers().depth.data(), 0, kFrameBytes);
    state.ResumeTiming();
    if (depthBuffered)
      drawPolygonsZbuffer32(target, window, zbuffer, quadStyle);
    else
      drawPolygonsPainter32(target, window, quadStyle);
    // Makes the compiler treat the drawn pixels as read, so the writes can't be optimised away.
    benchmark::ClobberMemory();
  }
  resetPolygonBuffersForTests();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPixels);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_FullScreenQuad)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

}  // namespace
