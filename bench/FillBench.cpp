// The fill effects as a frame runs them (parameters fetched, then the fill)
// over a 640 x 480 x 32-bit screen layer, beside BM_Memset and BM_Memcpy of
// PixelBench.cpp, which move the same bytes: a colour fill, a layer tiled
// from a 64 x 64 source (ten by eight tiles, shifted so that the edge tiles
// are cut), and a layer filled from one source of the screen's size.
#include "bench/BenchRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Modifier.h"
#include "core/Repository.h"
#include "app/ResourceFamilies.h"
#include "core/Tokenizer.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;

void insertLayer(const std::string& name, std::vector<uint32_t>& pixels, int w, int h) {
  repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(pixels.data(), w, h)),
                      name);
}

// A Repository holding the screen, its window, a 64 x 64 tile, a frame-size
// picture and one effect made from `effectText` (named "fx"), in a temporary
// folder for the script text; all gone with the object.
class FillScene {
 public:
  explicit FillScene(const std::string& effectText)
      : screen_(kWidth * kHeight), tile_(64 * 64, 0x00405060), picture_(kWidth * kHeight, 0x00102030) {
    folder_ = (std::filesystem::temp_directory_path() / "fill-bench-XXXXXX").string();
    if (!mkdtemp(folder_.data())) std::abort();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    repository().resetForTests();
    registerAllResources();
    insertLayer("screen", screen_, kWidth, kHeight);
    insertLayer("tile", tile_, 64, 64);
    insertLayer("picture", picture_, kWidth, kHeight);
    auto window = std::make_unique<ResourceObject<Window>>(0, kHeight, 0, kWidth);
    repository().insert(std::move(window), "screen_window");
    std::ofstream("fill.txt") << effectText << "\n";
    Tokenizer tokens("fill.txt");
    effect_ = &repository().aquire<Modifier>(repository().create(tokens));
  }
  ~FillScene() {
    repository().resetForTests();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  Modifier& effect() { return *effect_; }

 private:
  std::vector<uint32_t> screen_, tile_, picture_;
  std::string folder_;
  std::filesystem::path previous_;
  Modifier* effect_ = nullptr;
};

void runEffect(benchmark::State& state, const std::string& effectText) {
  FillScene scene(effectText);
  float t = 0.0f;
  for (auto _ : state) {
    scene.effect().execute(t);
    t += 0.001f;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_FillColorEffect(benchmark::State& state) {
  runEffect(state, "FillColor32bpp fx { color = const ( 10 , 20 , 30 ) }");
}
void BM_FillLayerTiledEffect(benchmark::State& state) {
  runEffect(state, "FillLayer32bpp fx { source = tile offset = const ( 13 , 7 ) }");
}
void BM_FillLayerWholeEffect(benchmark::State& state) { runEffect(state, "FillLayer32bpp fx { source = picture }"); }
void BM_FillLayerTiledBlendEffect(benchmark::State& state) {
  runEffect(state, "FillLayer32bpp fx { source = tile offset = const ( 13 , 7 ) render = const 16 }");
}

// The same level over the whole frame from one screen-size source: what the
// blended tile fill is measured against.
void BM_FillLayerWholeBlendEffect(benchmark::State& state) {
  runEffect(state, "FillLayer32bpp fx { source = picture render = const 16 }");
}

BENCHMARK(BM_FillColorEffect);
BENCHMARK(BM_FillLayerTiledEffect);
BENCHMARK(BM_FillLayerWholeEffect);
BENCHMARK(BM_FillLayerTiledBlendEffect);
BENCHMARK(BM_FillLayerWholeBlendEffect);
}  // namespace
