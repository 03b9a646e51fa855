// The disc, outline and line-drawn effects at 640 x 480. Discs walk the
// shared distance table; the *BoxLoop rows are the plain loop over each
// disc's bounding box that tests every pixel's distance and blends the same
// rim (solid up to sqrt(count / pi), rim weights falling linearly to
// sqrt((count + ring) / pi)), the work the table replaces. The outline,
// tunnel and curve-trail rows run whole effects as a frame would, against a
// frame budget of 2 ms; BM_DiscTableBuild is the once-per-run table build.
// BM_FrameOfRoundShapes fails when a frame allocates.
#include "bench/BenchRun.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ResourceFamilies.h"
#include "core/Error.h"
#include "core/Modifier.h"
#include "core/Repository.h"
#include "core/Tokenizer.h"
#include "effects2d/DiscBrush.h"
#include "effects2d/Discs.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "tests/support/HeapAllocationCount.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kPi = 3.141592653589793;

struct Screen {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight, 0x00405060);
  Layer32bpp layer{pixels.data(), kWidth, kHeight};
};

Screen& screen() {
  static Screen shared;
  return shared;
}

// The plain loop: every pixel of the bounding box of the disc the brush's
// counts describe, its squared distance tested, the rim blended by a weight
// falling with the distance.
void drawDiscBoxLoop(uint32_t* pixels, int cx, int cy, const DiscBrush& brush) {
  const double solid = std::sqrt(brush.count / kPi);
  const double outer = std::sqrt((brush.count + brush.ring) / kPi);
  const double solid2 = solid * solid;
  const double outer2 = outer * outer;
  const int reach = static_cast<int>(std::ceil(outer));
  const int x0 = std::max(0, cx - reach), x1 = std::min(kWidth - 1, cx + reach);
  const int y0 = std::max(0, cy - reach), y1 = std::min(kHeight - 1, cy + reach);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double d2 = static_cast<double>((x - cx) * (x - cx) + (y - cy) * (y - cy));
      uint32_t& p = pixels[y * kWidth + x];
      if (d2 < solid2) {
        p = brush.color;
      } else if (d2 < outer2) {
        const float w = static_cast<float>(1.0 - (std::sqrt(d2) - solid) / (outer - solid));
        const float v = 1.0f - w;
        auto channel = [&](float c, uint32_t q) { return static_cast<uint32_t>(w * c + v * static_cast<float>(q)); };
        p = channel(brush.red, (p >> 16) & 0xFF) << 16 | channel(brush.green, (p >> 8) & 0xFF) << 8 |
            channel(brush.blue, p & 0xFF);
      }
    }
}

// The centre pixel the brush computes for its (x, y).
int centreX(const DiscBrush& b) { return static_cast<int>((b.x + 1.0) * static_cast<float>(b.width >> 1)); }
int centreY(const DiscBrush& b) { return static_cast<int>((b.y + 1.0) * static_cast<float>(b.height >> 1)); }

DiscBrush& centredBrush(float radius) {
  static DiscBrush brush(kWidth, kHeight);
  brush.setColor(0xC08040);
  brush.setRadius(radius, 4.0f);
  brush.x = brush.y = 0.0f;
  return brush;
}

void BM_Disc(benchmark::State& state) {
  DiscBrush& brush = centredBrush(static_cast<float>(state.range(0)));
  for (auto _ : state) {
    brush.draw(screen().layer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (brush.count + brush.ring));
}

void BM_DiscBoxLoop(benchmark::State& state) {
  DiscBrush& brush = centredBrush(static_cast<float>(state.range(0)));
  for (auto _ : state) {
    drawDiscBoxLoop(screen().pixels.data(), centreX(brush), centreY(brush), brush);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (brush.count + brush.ring));
}

// BigDiscs32bpp's eight discs at t = 1.
template <bool kTable>
void eightDiscs(benchmark::State& state) {
  static DiscBrush brush(kWidth, kHeight);
  brush.setColor(0x80C0FF);
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) {
      const WanderingDisc d = wanderingDisc(1.0f, i);
      brush.setRadius(d.radius, d.blur);
      brush.x = d.x;
      brush.y = d.y;
      if constexpr (kTable)
        brush.draw(screen().layer);
      else
        drawDiscBoxLoop(screen().pixels.data(), centreX(brush), centreY(brush), brush);
    }
    benchmark::ClobberMemory();
  }
}
void BM_BigDiscs8(benchmark::State& state) { eightDiscs<true>(state); }
void BM_BigDiscs8BoxLoop(benchmark::State& state) { eightDiscs<false>(state); }

void BM_DiscTableBuild(benchmark::State& state) {
  auto tables = std::make_unique<DiscTables>();
  for (auto _ : state) {
    buildDiscTables(*tables);
    benchmark::ClobberMemory();
  }
}

// The registered types, the screen and its window, a glow sprite, and the
// effects created from a script file, held while one row runs. The
// repository is emptied on both ends, so rows of other files, run in any
// order, never meet them.
struct Effects {
  std::vector<uint32_t> glowPixels = std::vector<uint32_t>(16 * 16, 0x00202020);
  Modifier* circle = nullptr;
  Modifier* tunnel = nullptr;
  Modifier* trail = nullptr;
  Effects() {
    repository().resetForTests();
    registerAllResources();
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(
                            std::make_unique<Layer32bpp>(screen().pixels.data(), kWidth, kHeight)),
                        "screen");
    repository().insert(
        std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(glowPixels.data(), 16, 16)),
        "glow");
    repository().insert(std::make_unique<ResourceObject<Window>>(0, kHeight, 0, kWidth), "screen_window");
    circle = &create("Circle32bpp circle { nbr_edges = const 64 radius = const 150 }");
    tunnel = &create("VorstTunnel32bpp tunnel { nbr_lines = const 24 }");
    trail = &create("DynamicSystem32bpp trail { glow = glow nbr_points = const 16 }");
  }
  ~Effects() { repository().resetForTests(); }
  Effects(const Effects&) = delete;
  Effects& operator=(const Effects&) = delete;
  Modifier& create(const std::string& text) {
    // Scripts are read from the demo folder: the current one.
    const std::string path = "round-shapes-bench.txt";
    std::ofstream(path) << text << "\n";
    Tokenizer tokens(path);
    const std::string name = repository().create(tokens);
    std::filesystem::remove(path);
    return repository().aquire<Modifier>(name);
  }
};

template <Modifier* Effects::*kEffect>
void runEffect(benchmark::State& state) {
  Effects effects;
  Modifier& effect = *(effects.*kEffect);
  float t = 1.0f;
  for (auto _ : state) {
    effect.execute(t);
    t += 0.02f;
    benchmark::ClobberMemory();
  }
}
void BM_Circle64Edges(benchmark::State& state) { runEffect<&Effects::circle>(state); }
void BM_VorstTunnel24Lines(benchmark::State& state) { runEffect<&Effects::tunnel>(state); }
void BM_DynamicSystem16Points(benchmark::State& state) { runEffect<&Effects::trail>(state); }

void BM_FrameOfRoundShapes(benchmark::State& state) {
  Effects e;
  DiscBrush& brush = centredBrush(64.0f);
  const long before = heapAllocations().load();
  float t = 1.0f;
  for (auto _ : state) {
    brush.draw(screen().layer);
    e.circle->execute(t);
    e.tunnel->execute(t);
    e.trail->execute(t);
    t += 0.02f;
    benchmark::ClobberMemory();
  }
  const long allocations = heapAllocations().load() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("the frame allocated");
}
}  // namespace

BENCHMARK(BM_Disc)->Arg(16)->Arg(64)->Arg(100);
BENCHMARK(BM_DiscBoxLoop)->Arg(16)->Arg(64)->Arg(100);
BENCHMARK(BM_BigDiscs8);
BENCHMARK(BM_BigDiscs8BoxLoop);
BENCHMARK(BM_DiscTableBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Circle64Edges)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VorstTunnel24Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DynamicSystem16Points)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfRoundShapes)->Unit(benchmark::kMicrosecond);
