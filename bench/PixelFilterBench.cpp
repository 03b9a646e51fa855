// The pixel filters and the line and noise effects over 640 x 480 x 32-bit
// frames, next to the peers they are measured against in the same run: the
// colour filter, the block exchange and the line shift beside memcpy of the
// frame, the noise lines (every line flagged), their fills alone and the
// bands (coverage 0) beside memset, the scramble beside the plain indexed
// loop over the same displacements. Pixelize, the jittered threshold, the
// switch-off noise and the highlights have a frame budget of 2 ms. The
// *Reference rows run the plain per-pixel definitions.
#include "bench/BenchRun.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/RandomGenerator.h"
#include "core/Repository.h"
#include "core/Resource.h"
#include "effects2d/FilterKernels.h"
#include "effects2d/LineEffects.h"
#include "effects2d/PixelFilters.h"
#include "bench/FrameLoop.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/RunFills.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr size_t kFrameBytes = static_cast<size_t>(kPixels) * 4;

struct FilterFrames {
  std::vector<uint32_t> src, dst;
  std::vector<uint8_t> pattern;
  FilterFrames() : src(kPixels), dst(kPixels), pattern(kPixels) {
    uint32_t seed = 54321;
    for (int i = 0; i < kPixels; ++i) {
      seed = seed * 1664525u + 1013904223u;
      src[i] = seed & 0x00FFFFFFu;
      dst[i] = seed * 7u + 3u;
      pattern[i] = static_cast<uint8_t>(seed >> 24);
    }
  }
};

FilterFrames& frames() {
  static FilterFrames shared;
  return shared;
}

// Runs `body` once per iteration on the given pixel path and counts frame bytes.
template <class Body>
void runFrames(benchmark::State& state, PixelPath path, Body body) {
  runFrameLoop(state, path, kFrameBytes, body);
}

// Peers.
void BM_FilterPeerMemcpy(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { std::memcpy(frames().dst.data(), frames().src.data(), kFrameBytes); });
}
void BM_FilterPeerMemset(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] { std::memset(frames().dst.data(), 0x5A, kFrameBytes); });
}

// Colour filter (swapBGR) and the block exchange.
void colorFrame() { channelFilter(frames().dst.data(), frames().src.data(), kPixels, ChannelFilter::SwapBGR); }
void BM_ColorFilter(benchmark::State& state) { runFrames(state, PixelPath::Fast, colorFrame); }
void BM_ColorFilterReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, colorFrame); }
void kelvaneFrame() { exchangeBlocks(frames().dst.data(), kWidth, kHeight); }
void BM_KelvaneDither(benchmark::State& state) { runFrames(state, PixelPath::Fast, kelvaneFrame); }
void BM_KelvaneDitherReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, kelvaneFrame); }

// The line shift of a frame-size source at intensity 10: prepare and draw.
void BM_CanalPlus(benchmark::State& state) {
  CanalPlusEngine engine(kWidth, kHeight);
  Layer32bpp source(frames().src.data(), kWidth, kHeight);
  engine.setSource(source);
  runFrames(state, PixelPath::Fast, [&] {
    engine.prepare(10.0f);
    engine.draw(frames().dst.data());
  });
  RandomGenerator::resetSeedCounterForTests();
}

// Every line flagged, dashes of the engine's own lengths and gaps.
void BM_NoiseLinesFullCoverage(benchmark::State& state) {
  NoiseLinesEngine engine(kWidth, kHeight);
  engine.threshold = 32768;
  engine.color = 0x00FFFFFF;
  engine.update(1.0f);  // seed 32767 (at 0 every draw would be 0: 4-pixel dashes after 1-pixel gaps)
  runFrames(state, PixelPath::Fast, [&] { engine.draw(frames().dst.data()); });
}

// The fills of those dashes alone: eight frames of the engine's dashes (the
// seed running on from frame to frame, as in the row above), found by
// drawing each line on an empty row and reading its runs back, then filled
// frame after frame. What the draw costs above this is its layout.
struct KnownDashes {
  static constexpr size_t kFrames = 8;
  std::vector<std::vector<PixelRun>> lines[kFrames];
  KnownDashes() {
    NoiseLinesEngine engine(kWidth, 1);
    engine.color = 1;
    engine.update(1.0f);
    std::vector<uint32_t> row(kWidth);
    for (auto& frame : lines) {
      frame.resize(kHeight);
      for (std::vector<PixelRun>& runs : frame) {
        std::fill(row.begin(), row.end(), 0u);
        engine.drawLine(row.data());
        for (int x = 0; x < kWidth; ++x) {
          if (row[x] == 0) continue;
          if (x > 0 && row[x - 1] != 0) {
            ++runs.back().length;
          } else {
            runs.push_back({x, 1});
          }
        }
      }
    }
  }
};
void BM_NoiseLinesKnownDashes(benchmark::State& state) {
  static const KnownDashes known;
  size_t frame = 0;
  runFrames(state, PixelPath::Fast, [&] {
    frame = (frame + 1) % KnownDashes::kFrames;
    uint32_t* dst = frames().dst.data();
    for (int y = 0; y < kHeight; ++y) {
      const std::vector<PixelRun>& runs = known.lines[frame][static_cast<size_t>(y)];
      fillRuns(dst + static_cast<size_t>(y) * kWidth, runs.data(), static_cast<int>(runs.size()), 0x00FFFFFF);
    }
  });
}

// Scramble, beside the plain loop over the same displacements (index modulo
// 4096, one wrap test each way).
ScrambleTable& scrambleTable() {
  static ScrambleTable table = [] {
    ScrambleTable t{};
    buildScrambleTable(t, kWidth, 0, 8);
    return t;
  }();
  return table;
}
void scrambleFrame() { scramblePixels(frames().dst.data(), frames().src.data(), kPixels, scrambleTable()); }
void BM_Fuzzify(benchmark::State& state) { runFrames(state, PixelPath::Fast, scrambleFrame); }
void BM_FuzzifyReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, scrambleFrame); }
void BM_FuzzifyPlainLoop(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    const ScrambleTable& table = scrambleTable();
    uint32_t* dst = frames().dst.data();
    const uint32_t* src = frames().src.data();
    for (int i = 0; i < kPixels; ++i) {
      int a = i + table[i & (kScrambleEntries - 1)];
      if (a >= kPixels) a -= kPixels;
      if (a < 0) a += kPixels;
      dst[i] = src[a];
    }
  });
}

// Within the frame budget.
void BM_Pixelize(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    pixelize({frames().dst.data(), frames().src.data(), frames().pattern.data(), kWidth, kHeight});
  });
}
void thresholdFrame() { jitteredThreshold(frames().dst.data(), frames().pattern.data(), kPixels, 0x00FFFFFF); }
void BM_OstrulTreshold(benchmark::State& state) { runFrames(state, PixelPath::Fast, thresholdFrame); }
void BM_OstrulTresholdReference(benchmark::State& state) { runFrames(state, PixelPath::Reference, thresholdFrame); }

// The effects that draw through the repository's "screen": the screen, a glow
// and the screen's window, held while one row runs. The repository is emptied
// on both ends, so rows of other files, run in any order, never meet them.
struct ScreenEffects {
  ScreenEffects() {
    repository().resetForTests();
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(
                            std::make_unique<Layer32bpp>(frames().dst.data(), kWidth, kHeight)),
                        "screen");
    glow.assign(16 * 16, 0x00202020);
    repository().insert(
        std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(glow.data(), 16, 16)),
        "default_layer_symbol");
    repository().insert(std::make_unique<ResourceObject<Window>>(0, kHeight, 0, kWidth), "screen_window");
  }
  ~ScreenEffects() { repository().resetForTests(); }
  ScreenEffects(const ScreenEffects&) = delete;
  ScreenEffects& operator=(const ScreenEffects&) = delete;
  std::vector<uint32_t> glow;
};

void BM_NoiseTvoff(benchmark::State& state) {
  ScreenEffects screenEffects;
  NoiseTvoff32bpp effect;
  runFrames(state, PixelPath::Fast, [&] { effect.execute(0.0f); });
}
void BM_NoiseTvoffReference(benchmark::State& state) {
  ScreenEffects screenEffects;
  NoiseTvoff32bpp effect;
  runFrames(state, PixelPath::Reference, [&] { effect.execute(0.0f); });
}

// The bands at coverage 0: nearly every band filled.
void BM_BrantleBandsCoverage0(benchmark::State& state) {
  ScreenEffects screenEffects;
  BrantleBands32bpp effect;
  static_cast<MoverParameter<float>&>(effect.aquire("coverage")).value = 0.0f;
  runFrames(state, PixelPath::Fast, [&] { effect.execute(3.0f); });
  RandomGenerator::resetSeedCounterForTests();
}

// A frame with 64 highlights spread over it (and so a whole scan), 16 x 16 glows added.
void BM_Highlight(benchmark::State& state) {
  ScreenEffects screenEffects;
  HighlightFilter32bpp effect;
  static_cast<MoverParameter<int>&>(effect.aquire("render")).value = 35;
  std::vector<uint32_t>& dst = frames().dst;
  runFrames(state, PixelPath::Fast, [&] {
    state.PauseTiming();
    for (int k = 0; k < 64; ++k) dst[static_cast<size_t>(k) * (kPixels / 64) + 17] = 0x00FFFFFF;
    state.ResumeTiming();
    effect.execute(0.0f);
  });
}
}  // namespace

BENCHMARK(BM_FilterPeerMemcpy);
BENCHMARK(BM_FilterPeerMemset);
BENCHMARK(BM_ColorFilter);
BENCHMARK(BM_ColorFilterReference);
BENCHMARK(BM_KelvaneDither);
BENCHMARK(BM_KelvaneDitherReference);
BENCHMARK(BM_CanalPlus);
BENCHMARK(BM_NoiseLinesFullCoverage);
BENCHMARK(BM_NoiseLinesKnownDashes);
BENCHMARK(BM_BrantleBandsCoverage0);
BENCHMARK(BM_Fuzzify);
BENCHMARK(BM_FuzzifyReference);
BENCHMARK(BM_FuzzifyPlainLoop);
BENCHMARK(BM_Pixelize);
BENCHMARK(BM_OstrulTreshold);
BENCHMARK(BM_OstrulTresholdReference);
BENCHMARK(BM_NoiseTvoff);
BENCHMARK(BM_NoiseTvoffReference);
BENCHMARK(BM_Highlight);
