// A demo's tunnel scene as whole frames at 1920 x 1080 on one core: a
// Tunnel32bpp flight (a linear displacement) through an OffsetsTube table
// (radius 2, depth 2048, fov 4) over a 256 x 256 texture, under a
// Radialblur32bpp of smoothness 6 whose centre wanders (a sinus of amplitude
// (0.4, 0.3)) and whose intensity swings (a sinus of 0.6 and 0.3). The
// effects are made by script, as a demo makes them, and executed as the
// timeline does, 60 frames a demo second; the counter gives frames per
// second. Its peer is the copy of one frame of that size (BM_Memcpy1080).
#include "bench/BenchRun.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ResourceFamilies.h"
#include "core/Modifier.h"
#include "core/Repository.h"
#include "core/Resource.h"
#include "core/Tokenizer.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "tests/support/HeapAllocationCount.h"

namespace {
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The scene's layers and effects, held while the row runs; the repository is
// emptied on both ends so rows of other files never meet them.
struct TunnelScene {
  std::vector<uint32_t> screenPixels = std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight);
  std::vector<uint32_t> tubePixels = std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight);
  std::vector<uint32_t> wallPixels = std::vector<uint32_t>(256 * 256);
  Modifier* tunnel = nullptr;
  Modifier* blur = nullptr;

  TunnelScene() {
    // A wall of bricks with a gradient, so the blur has edges to streak.
    for (int v = 0; v < 256; ++v)
      for (int u = 0; u < 256; ++u) {
        const bool mortar = v % 32 < 3 || (u + (v / 32 % 2) * 16) % 32 < 3;
        wallPixels[v * 256 + u] = mortar ? 0x00202020u : 0x00400000u + static_cast<uint32_t>(u / 2) * 0x010000u +
                                                             static_cast<uint32_t>(v / 4) * 0x000100u + 0x20u;
      }
    repository().resetForTests();
    registerAllResources();
    insertLayer(screenPixels, kWidth, kHeight, "screen");
    insertLayer(tubePixels, kWidth, kHeight, "tube");
    insertLayer(wallPixels, 256, 256, "wall");
    repository().insert(std::make_unique<ResourceObject<Window>>(0, kHeight, 0, kWidth), "screen_window");
    execute("OffsetsTube { offsets = tube radius = const 2 depth = const 2048 fov = const 4 }");
    tunnel = &create(
        "Tunnel32bpp fly { map = wall offsets = tube "
        "displacement = create Vector2 flight = linear [ ( 0 , 0 ) , ( 255 , 0 ) , 0.1 ] }");
    blur = &create(
        "Radialblur32bpp zoom { smoothness = const 6 "
        "position = create Vector2 wander = sinus [ ( 0 , 0 ) , ( 0.4 , 0.3 ) , 1.3 ] "
        "intensity = create Float strength = sinus [ 0.6 , 0.3 , 2 ] }");
  }
  ~TunnelScene() { repository().resetForTests(); }
  TunnelScene(const TunnelScene&) = delete;
  TunnelScene& operator=(const TunnelScene&) = delete;

  static void insertLayer(std::vector<uint32_t>& pixels, int width, int height, const char* name) {
    repository().insert(
        std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(pixels.data(), width, height)), name);
  }
  // Scripts are read from the demo folder: the current one.
  static constexpr const char* kScript = "tunnel-scene-bench.txt";
  static std::string scriptFile(const std::string& text) {
    std::ofstream(kScript) << text << "\n";
    return kScript;
  }
  static void execute(const std::string& text) {
    Tokenizer tokens(scriptFile(text));
    repository().execute(tokens, 0.0f);
    std::filesystem::remove(kScript);
  }
  static Modifier& create(const std::string& text) {
    Tokenizer tokens(scriptFile(text));
    const std::string name = repository().create(tokens);
    std::filesystem::remove(kScript);
    return repository().aquire<Modifier>(name);
  }
};

void BM_TunnelScene1080(benchmark::State& state) {
  TunnelScene scene;
  const long before = heapAllocations().load();
  float t = 0.0f;
  for (auto _ : state) {
    scene.tunnel->execute(t);
    scene.blur->execute(t);
    t += 1.0f / 60.0f;
    if (t >= 10.0f) t -= 10.0f;  // the flight's ten seconds, again
    benchmark::ClobberMemory();
  }
  const long allocations = heapAllocations().load() - before;
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations"] = static_cast<double>(allocations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
  if (allocations != 0) state.SkipWithError("the frame allocated");
}
BENCHMARK(BM_TunnelScene1080)->Unit(benchmark::kMillisecond);
}  // namespace
