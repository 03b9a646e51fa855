// Sprite3D's textured quad on a 640 x 480 target: a 256 x 256 picture
// (texture32bpp) and a 200 x 150 one (textureAnysize32bpp), each scaled 2x,
// unturned and turned by 0.3 rad, beside the scaled 2D blit of the same
// picture unturned (Sprite32bpp at scale 2, the path PutSprite32bpp takes
// when it does not turn) and beside llvmpipe drawing the same quad textured
// (GL_REPLACE, GL_NEAREST; one thread, in a child process) when OSMesa is
// present. Rates are in target pixels covered per second.
#include "bench/BenchRun.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/LlvmpipePeer.h"
#include "engine3d/effects/Sprite3D.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/scene/FustrumPool.h"
#include "layers/drawing/Sprite.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Sprite3D sees a depth of 320 (the target's half width) at the picture's own size.
constexpr float kDepth = 320.0f;

struct Picture {
  int width, height;
};
constexpr Picture kPictures[] = {{256, 256}, {200, 150}};

std::vector<uint32_t> checker(int width, int height) {
  std::vector<uint32_t> texels(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      texels[row * width + column] = ((row ^ column) & 16) ? 0x00E0C040u : 0x00203080u;
  return texels;
}

// The pools the quad's draw takes its records from, for one row: rows of
// other files size them to their own scenes and empty them when they end.
struct Setup {
  Setup() {
    initFustrumPool(16, 64, 16);
    initPolygonLists(16, 64, 16);
    initZbufferList(16);
  }
  ~Setup() {
    resetFustrumPoolForTests();
    resetPolygonBuffersForTests();
  }
  Setup(const Setup&) = delete;
  Setup& operator=(const Setup&) = delete;
};

size_t coveredPixels(const std::vector<uint32_t>& pixels) {
  size_t n = 0;
  for (uint32_t p : pixels) n += p != 0;
  return n;
}

void BM_Sprite3DQuad(benchmark::State& state, Picture picture, float rotation) {
  Setup setup;
  std::vector<uint32_t> texels = checker(picture.width, picture.height);
  Layer32bpp source(texels.data(), picture.width, picture.height);
  std::vector<uint32_t> pixels(kWidth * kHeight, 0);
  Layer32bpp target(pixels.data(), kWidth, kHeight);
  const Window window(target);
  Sprite3D sprite;
  sprite.setSource(source);
  sprite.setSize(source, 2.0f);
  sprite.position = Vector3(0.0f, 0.0f, kDepth);
  sprite.rotation = rotation;
  for (auto _ : state) {
    sprite.draw(target, window);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(coveredPixels(pixels)));
}

void BM_ScaledBlit2D(benchmark::State& state, Picture picture) {
  std::vector<uint32_t> texels = checker(picture.width, picture.height);
  Layer32bpp source(texels.data(), picture.width, picture.height);
  std::vector<uint32_t> pixels(kWidth * kHeight, 0);
  Layer32bpp target(pixels.data(), kWidth, kHeight);
  const Window window(target);
  for (auto _ : state) {
    Sprite32bpp sprite(source);
    sprite.scaleX = sprite.scaleY = 2.0f;
    sprite.place(0.0f, 0.0f, target);
    sprite.draw(target, window);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(coveredPixels(pixels)));
}

#if DEMOPLAYER_HAVE_OSMESA
// The same quad in camera space: corners at +-width and +-height units
// (half the picture times 2) at depth 320, turned about the line of sight;
// y carries the aspect as our camera folds it in.
void BM_LlvmpipeQuad(benchmark::State& state, Picture picture, float rotation) {
  static const std::vector<uint32_t> texture = checker(256, 256);
  BenchScene scene;
  const float hw = static_cast<float>(picture.width), hh = static_cast<float>(picture.height);
  const float c = std::cos(rotation), s = std::sin(rotation);
  const float aspect = static_cast<float>(kWidth) / kHeight;
  const float corners[4][4] = {{-hw, -hh, 1, 0}, {hw, -hh, 0, 0}, {hw, hh, 0, 1}, {-hw, hh, 1, 1}};
  for (const auto& k : corners) {
    const float x = k[0] * c - k[1] * s, y = k[0] * s + k[1] * c;
    scene.points.push_back({x / kDepth, y * aspect / kDepth, 1.0f, k[2], k[3], 255, 255, 255});
  }
  scene.triangles = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};  // both windings: one of each pair faces
  LlvmpipeRun run;
  run.scene = &scene;
  run.shading = SceneShading::texture;
  run.width = kWidth;
  run.height = kHeight;
  run.threads = 1;
  run.texture = texture.data();
  run.frames = 200;
  const LlvmpipeTimes times = measureLlvmpipe(run);
  if (times.renderer.empty()) {
    state.SkipWithError("OSMesa could not draw (no llvmpipe?)");
    return;
  }
  size_t frame = 0;
  for (auto _ : state) state.SetIterationTime(times.seconds[frame++ % times.seconds.size()]);
  state.SetLabel(times.renderer + ", 1 thread");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(coveredPixels(times.picture)));
}
#endif

struct Registration {
  Registration() {
    for (const Picture& picture : kPictures) {
      const std::string size = std::to_string(picture.width) + "x" + std::to_string(picture.height);
      for (float rotation : {0.0f, 0.3f}) {
        const std::string turn = rotation == 0.0f ? "/unturned" : "/turned";
        benchrun::registerRow("BM_Sprite3DQuad/" + size + turn, BM_Sprite3DQuad, picture, rotation);
#if DEMOPLAYER_HAVE_OSMESA
        benchrun::registerRow("BM_LlvmpipeQuad/" + size + turn, BM_LlvmpipeQuad, picture, rotation)
            ->Iterations(200)
            ->UseManualTime();
#endif
      }
      benchrun::registerRow("BM_ScaledBlit2D/" + size, BM_ScaledBlit2D, picture);
    }
  }
} registration;
}  // namespace
