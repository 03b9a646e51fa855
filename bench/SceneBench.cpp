// The 3D pipeline beside Mesa's llvmpipe (OSMesa) on the same scenes: a
// full-screen quad at overdraw 1, 4 and 8 and spheres of 2k, 20k and 200k
// triangles; flat, gouraud and textured; painter and Z-buffer; at 320 x 200,
// 640 x 480 and 1280 x 720. llvmpipe runs with one thread and with all
// cores, each measurement in a child process of its own (its thread count is
// fixed when its context is made). Times are per frame (manual time, so the
// medians of --benchmark_repetitions compare directly); the counters give
// triangles and pixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/LlvmpipePeer.h"

namespace {
struct Resolution {
  int width;
  int height;
};
constexpr Resolution kResolutions[] = {{320, 200}, {640, 480}, {1280, 720}};

// `layers` full-screen quads, far to near (z = 2 + layers - 1 down to 2):
// corners exactly on the four side planes, so nothing is clipped. Two
// triangles each, counter-clockwise on the picture, the colours varying per
// corner for the gouraud rows.
BenchScene quadOverdraw(int layers) {
  BenchScene scene;
  for (int layer = 0; layer < layers; ++layer) {
    const float z = static_cast<float>(2 + layers - 1 - layer);
    const uint32_t first = static_cast<uint32_t>(scene.points.size());
    const float shade = static_cast<float>(40 * (layer % 6));
    scene.points.push_back({-z, z, z, 0.0f, 0.0f, 255.0f, shade, 0.0f});  // top left
    scene.points.push_back({-z, -z, z, 0.0f, 1.0f, 0.0f, 255.0f, shade});  // bottom left
    scene.points.push_back({z, -z, z, 1.0f, 1.0f, shade, 0.0f, 255.0f});  // bottom right
    scene.points.push_back({z, z, z, 1.0f, 0.0f, 255.0f, 255.0f, shade});  // top right
    scene.triangles.insert(scene.triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  return scene;
}

std::vector<uint32_t> checkerTexture() {
  std::vector<uint32_t> texels(256 * 256);
  for (int row = 0; row < 256; ++row)
    for (int column = 0; column < 256; ++column)
      texels[row * 256 + column] = ((row ^ column) & 16) ? 0x00E0C040u : 0x00203080u;
  return texels;
}

const char* shadingName(SceneShading shading) {
  switch (shading) {
    case SceneShading::flat:
      return "flat";
    case SceneShading::gouraud:
      return "gouraud";
    case SceneShading::texture:
      return "texture";
  }
  return "?";
}

struct SceneCase {
  std::string name;
  BenchScene scene;
  int64_t coveredPixelsPerScreen;  // drawn pixels per frame in units of the screen (overdraw)
};

const std::vector<SceneCase>& sceneCases() {
  static const std::vector<SceneCase> cases = [] {
    std::vector<SceneCase> list;
    for (int layers : {1, 4, 8}) list.push_back({"quad_x" + std::to_string(layers), quadOverdraw(layers), layers});
    return list;
  }();
  return cases;
}

void setRates(benchmark::State& state, const BenchScene& scene, int64_t pixelsPerFrame) {
  const double frames = static_cast<double>(state.iterations());
  state.counters["triangles/s"] = benchmark::Counter(frames * static_cast<double>(scene.triangles.size() / 3),
                                                     benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(frames * static_cast<double>(pixelsPerFrame), benchmark::Counter::kIsRate);
}

constexpr int kFrames = 20;

void llvmpipeRow(benchmark::State& state, const SceneCase* scene, SceneShading shading, bool depthTest,
                 Resolution resolution, int threads) {
  static const std::vector<uint32_t> texture = checkerTexture();
  LlvmpipeRun run;
  run.scene = &scene->scene;
  run.shading = shading;
  run.depthTest = depthTest;
  run.width = resolution.width;
  run.height = resolution.height;
  run.threads = threads;
  run.texture = texture.data();
  run.frames = static_cast<int>(state.max_iterations);
  const LlvmpipeTimes times = measureLlvmpipe(run);
  if (times.renderer.empty()) {
    state.SkipWithError("OSMesa could not draw (no llvmpipe?)");
    return;
  }
  // Every scene covers the whole screen: an empty picture means the faces were culled.
  size_t drawn = 0;
  for (uint32_t pixel : times.picture) drawn += pixel != 0;
  if (drawn * 2 < times.picture.size()) {
    state.SkipWithError("llvmpipe drew less than half the screen (winding?)");
    return;
  }
  size_t frame = 0;
  for (auto _ : state) state.SetIterationTime(times.seconds[frame++ % times.seconds.size()]);
  state.SetLabel(times.renderer + (threads == 1 ? ", 1 thread" : ", all cores"));
  setRates(state, scene->scene,
           scene->coveredPixelsPerScreen * static_cast<int64_t>(resolution.width) * resolution.height);
}

struct Registration {
  Registration() {
#if DEMOPLAYER_HAVE_OSMESA
    for (const SceneCase& scene : sceneCases())
      for (SceneShading shading : {SceneShading::flat, SceneShading::gouraud, SceneShading::texture})
        for (bool depthTest : {false, true})
          for (Resolution resolution : kResolutions)
            for (int threads : {1, 0}) {
              const std::string name = "BM_Scene/" + scene.name + "/" + shadingName(shading) + "/" +
                                       (depthTest ? "zbuffer" : "painter") + "/" +
                                       std::to_string(resolution.width) + "x" + std::to_string(resolution.height) +
                                       "/llvmpipe_" + (threads == 1 ? "1thread" : "allcores");
              benchmark::RegisterBenchmark(name.c_str(), llvmpipeRow, &scene, shading, depthTest, resolution,
                                           threads)
                  ->Iterations(kFrames)
                  ->UseManualTime()
                  ->Unit(benchmark::kMillisecond);
            }
#endif
  }
} registration;
}  // namespace
