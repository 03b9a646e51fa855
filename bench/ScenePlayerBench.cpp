// The two scene players on spheres of 2k, 20k and 200k triangles (flat,
// gouraud and textured, at 320 x 200, 640 x 480 and 1280 x 720), seen by the
// default camera with edges of the visible polygons: whole executions
// (ms per frame), and the frame's stages timed apart over the same calls the
// renderer makes: submit and clip (camera set-up, world transforms, the
// node walks into the Fustrum), project (the two flushes into the list),
// sort, raster (the list's draw without its sort) and edges. The llvmpipe
// rows of SceneBench.cpp draw spheres of the same triangle counts.
#include "bench/BenchRun.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/LayerManager.h"
#include "core/Modifier.h"
#include "core/Repository.h"
#include "core/Resource.h"
#include "core/Tokenizer.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/raster/PolygonDraw.h"
#include "engine3d/raster/PolygonLists.h"
#include "engine3d/scene/Camera.h"
#include "engine3d/scene/Fustrum.h"
#include "engine3d/scene/FustrumPool.h"
#include "engine3d/scene/Node.h"
#include "engine3d/scene/ScenePlayerTypes.h"
#include "engine3d/scene/SceneRenderer.h"
#include "layers/surfaces/Color32.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Palette.h"
#include "layers/surfaces/Window.h"
#include "layers/surfaces/Zbuffer.h"
#include "support/MeshBuilder.h"
#include "tests/support/HeapAllocationCount.h"

namespace {
struct Resolution {
  int width;
  int height;
};
constexpr Resolution kResolutions[] = {{320, 200}, {640, 480}, {1280, 720}};
enum class Shading { flat, gouraud, texture };

// A sphere of radius 64 at the origin, 243.9 from the default camera: its
// outline spans as much of the picture as the bare pipeline's sphere.
std::unique_ptr<Mesh> benchSphere(int triangles, Material* material) {
  std::unique_ptr<Mesh> mesh = makeSphereMesh(triangles, 64.0f, {material, 0x00C08040});
  // The builder's polygons face outward counter-clockwise; the node walk
  // submits the ones whose normal points away from the camera.
  for (int k = 0; k < mesh->nbrPolys; ++k) Mesh::flipPolygon(mesh->polys[k]);
  for (int k = 0; k < mesh->nbrVerts; ++k) {
    MeshVertex& v = mesh->verts[k];
    const float u = v.u, w = v.v;
    v.u = 255.0f * u;  // red, green and blue for gouraud32bpp; texture32bpp reads u, v
    v.v = 255.0f * w;
    v.j = 128.0f;
  }
  return mesh;
}

// The run's objects, inserted into the Repository once per row.
// The pools a run sizes from config.txt, here from the row.
struct ScenePools {
  ScenePools(int triangles, Resolution resolution) {
    createLayerManager(4, 8, resolution.width * resolution.height);  // a 32-bit layer takes 4 screen slots
    initFustrumPool(triangles + 64, 2 * triangles + 256, 3 * triangles + 64);
    initPolygonLists(triangles + 64, 2 * triangles + 256, 3 * triangles + 64);
    initZbufferList(triangles + 64);
  }
  ~ScenePools() {
    resetPolygonBuffersForTests();
    resetFustrumPoolForTests();
  }
};

struct PlayerScene {
  ScenePools pools;
  std::vector<uint32_t> screenPixels, texels, glowPixels;
  Camera* camera = nullptr;
  Node* root = nullptr;
  Layer32bpp* screen = nullptr;
  Window* window = nullptr;
  Zbuffer* zbuffer = nullptr;

  PlayerScene(int triangles, Shading shading, Resolution resolution)
      : pools(triangles, resolution),
        screenPixels(static_cast<size_t>(resolution.width) * resolution.height, 0),
        texels(256 * 256),
        glowPixels(16, 0x00FFFFFF) {
    Repository& r = repository();
    r.resetForTests();
    for (int row = 0; row < 256; ++row)
      for (int column = 0; column < 256; ++column)
        texels[row * 256 + column] = ((row ^ column) & 16) ? 0x00E0C040u : 0x00203080u;
    insertLayer("screen", screenPixels.data(), resolution.width, resolution.height);
    insertLayer("texture", texels.data(), 256, 256);
    insertLayer("glow", glowPixels.data(), 4, 4);
    r.insert(std::make_unique<ResourceObject<Window>>(0, resolution.height, 0, resolution.width), "screen_window");
    r.insert(std::make_unique<ResourceObject<Camera>>(), "camera");
    r.insert(std::make_unique<ResourceObject<Node>>(), "root");
    r.insert(std::make_unique<ResourceObject<Material>>(), "material");
    Material& material = r.aquire<Material>("material");
    material.style = shading == Shading::flat      ? MaterialStyle::flatColor32bpp
                     : shading == Shading::gouraud ? MaterialStyle::gouraud32bpp
                                                   : MaterialStyle::texture32bpp;
    if (shading == Shading::texture) material.map.hold<Layer32bpp>("texture");
    r.insert(std::make_unique<ResourceOwner<Mesh>>(benchSphere(triangles, &material)), "sphere");
    r.insert(std::make_unique<ZbufferResource>(resolution.width, resolution.height), "zbuffer");
    zbuffer = &r.aquire<Zbuffer>("zbuffer");
    camera = &r.aquire<Camera>("camera");
    root = &r.aquire<Node>("root");
    root->drawMesh("sphere");
    root->drawMode = kDrawPolygons | kDrawVisibleEdges;
    screen = &r.aquire<Layer32bpp>("screen");
    window = &r.aquire<Window>("screen_window");
  }
  ~PlayerScene() {
    repository().resetForTests();
    resetLayerManagerForTests();
  }

  static void insertLayer(const std::string& name, uint32_t* pixels, int width, int height) {
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(pixels, width, height)),
                        name);
  }
};
}  // namespace

namespace {
using Clock = std::chrono::steady_clock;
double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const char* shadingName(Shading shading) {
  return shading == Shading::flat ? "flat" : shading == Shading::gouraud ? "gouraud" : "texture";
}

void countPixels(benchmark::State& state, const PlayerScene& scene, int triangles) {
  int64_t drawn = 0;
  for (uint32_t pixel : scene.screenPixels) drawn += pixel != 0;
  const double frames = static_cast<double>(state.iterations());
  state.counters["triangles/s"] = benchmark::Counter(frames * triangles, benchmark::Counter::kIsRate);
  state.counters["pixels/s"] = benchmark::Counter(frames * static_cast<double>(drawn), benchmark::Counter::kIsRate);
}

// Whole executions of the player effect.
template <class Player>
void playerRow(benchmark::State& state, int triangles, Shading shading, Resolution resolution) {
  PlayerScene scene(triangles, shading, resolution);
  Player player;
  player.execute(0.0f);
  const long before = heapAllocations().load();
  for (auto _ : state) {
    if (scene.zbuffer) scene.zbuffer->frameTag = (scene.zbuffer->frameTag + Zbuffer::kFrameTagStep) & 0x7F000000u;
    std::fill(scene.screenPixels.begin(), scene.screenPixels.end(), 0u);
    const Clock::time_point start = Clock::now();
    player.execute(0.0f);
    state.SetIterationTime(secondsBetween(start, Clock::now()));
  }
  const long allocations = heapAllocations().load() - before;
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  if (allocations != 0) state.SkipWithError("a frame allocated on the heap");
  countPixels(state, scene, triangles);
}

// The renderer's calls, timed stage by stage (the frame's time is their sum,
// the sort counted once).
template <class List, bool kZbuffer>
void stageRow(benchmark::State& state, int triangles, Shading shading, Resolution resolution) {
  PlayerScene scene(triangles, shading, resolution);
  Fustrum fustrum;
  List list;
  Color32 ramp[256];
  Palette::gradient(ramp, 0, 32, Color32(128.0f, 128.0f, 128.0f), Color32(255.0f, 255.0f, 255.0f));
  double submit = 0, project = 0, sort = 0, raster = 0, edges = 0;
  ScenePlayerZbuffer32bpp().execute(0.0f);  // an untimed frame touches the pools and lists first
  for (auto _ : state) {
    std::fill(scene.screenPixels.begin(), scene.screenPixels.end(), 0u);
    scene.zbuffer->frameTag = (scene.zbuffer->frameTag + Zbuffer::kFrameTagStep) & 0x7F000000u;
    const Clock::time_point t0 = Clock::now();
    fustrum.aspect = static_cast<float>(resolution.width) / static_cast<float>(resolution.height);
    list.setViewport(*scene.window);
    fustrum.beginFrame();
    list.reset();
    scene.camera->setup(fustrum);
    scene.root->updateWorld();
    stepFrameStamp();
    scene.root->submitPolygons(fustrum);
    scene.root->submitEdges(fustrum);
    scene.root->submitVisibleEdges(fustrum);
    stepFrameStamp();
    const Clock::time_point t1 = Clock::now();
    fustrum.flushPolygons(list);
    fustrum.flushEdges(list);
    const Clock::time_point t2 = Clock::now();
    depthSort();
    const Clock::time_point t3 = Clock::now();
    if constexpr (kZbuffer)
      list.draw32(*scene.screen, *scene.zbuffer);
    else
      list.draw32(*scene.screen);
    const Clock::time_point t4 = Clock::now();
    drawEdges(*scene.screen, *scene.window, ramp, 33);
    const Clock::time_point t5 = Clock::now();
    submit += secondsBetween(t0, t1);
    project += secondsBetween(t1, t2);
    sort += secondsBetween(t2, t3);
    raster += secondsBetween(t3, t4) - secondsBetween(t2, t3);
    edges += secondsBetween(t4, t5);
    state.SetIterationTime(secondsBetween(t0, t3) + secondsBetween(t3, t5) - secondsBetween(t2, t3));
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["submit_clip_ms"] = 1000.0 * submit / frames;
  state.counters["project_ms"] = 1000.0 * project / frames;
  state.counters["sort_ms"] = 1000.0 * sort / frames;
  state.counters["raster_ms"] = 1000.0 * raster / frames;
  state.counters["edges_ms"] = 1000.0 * edges / frames;
  countPixels(state, scene, triangles);
}

struct Registration {
  Registration() {
    for (int triangles : {2000, 20000, 200000})
      for (Shading shading : {Shading::flat, Shading::gouraud, Shading::texture})
        for (Resolution resolution : kResolutions) {
          const std::string row = "BM_ScenePlayer/sphere_" + std::to_string(triangles / 1000) + "k/" +
                                  shadingName(shading) + "/" + std::to_string(resolution.width) + "x" +
                                  std::to_string(resolution.height);
          auto add = [&](const std::string& name, auto function) {
            benchrun::registerRow(name, function, triangles, shading, resolution)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
          };
          add(row + "/painter/player", playerRow<ScenePlayerPainter32bpp>);
          add(row + "/zbuffer/player", playerRow<ScenePlayerZbuffer32bpp>);
          add(row + "/painter/stages", stageRow<PainterPolygonList, false>);
          add(row + "/zbuffer/stages", stageRow<ZbufferPolygonList, true>);
        }
  }
} registration;
}  // namespace
