// The 3D pipeline beside Mesa's llvmpipe (OSMesa) on the same scenes: a
// full-screen quad at overdraw 1, 4 and 8 and spheres of 2k, 20k and 200k
// triangles; flat, gouraud and textured; painter and Z-buffer; at 320 x 200,
// 640 x 480 and 1280 x 720. llvmpipe runs with one thread and with all
// cores, each measurement in a child process of its own (its thread count is
// fixed when its context is made). Times are per frame (manual time, so the
// medians of --benchmark_repetitions compare directly); the counters give
// triangles and pixels per second.
#include "bench/BenchRun.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/LlvmpipePeer.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/RecordPool.h"
#include "engine3d/raster/DrawStyle.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/raster/PolygonDraw.h"
#include "engine3d/raster/PolygonLists.h"
#include "layers/surfaces/Layer32bpp.h"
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

// A sphere of `triangles` triangles and radius 1 at depth 2.2 (nearly the
// picture's height), coloured by its map coordinates.
BenchScene sphere(int triangles) {
  const std::unique_ptr<Mesh> mesh = makeSphereMesh(triangles, 1.0f);
  BenchScene scene;
  for (int k = 0; k < mesh->nbrVerts; ++k) {
    const MeshVertex& v = mesh->verts[k];
    scene.points.push_back({v.position.x, v.position.y, v.position.z + 2.2f, v.u, v.v, 255.0f * v.u, 255.0f * v.v,
                            128.0f});
  }
  for (int k = 0; k < mesh->nbrPolys; ++k) {
    const MeshPolygon& p = mesh->polys[k];
    for (int c = 0; c < 3; ++c) scene.triangles.push_back(static_cast<uint32_t>(p.vertices[c] - mesh->verts));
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
    for (int triangles : {2000, 20000, 200000})
      list.push_back({"sphere_" + std::to_string(triangles / 1000) + "k", sphere(triangles), 0});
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

// Pixels a frame draws: the quads cover the screen `layers` times; a sphere
// covers the pixels its picture shows (drawn over a background of 0).
int64_t pixelsPerFrame(const SceneCase& scene, Resolution resolution, const std::vector<uint32_t>& picture) {
  if (scene.coveredPixelsPerScreen > 0)
    return scene.coveredPixelsPerScreen * static_cast<int64_t>(resolution.width) * resolution.height;
  int64_t drawn = 0;
  for (uint32_t pixel : picture) drawn += pixel != 0;
  return drawn;
}

// The scene as our pipeline takes it: camera-space pool records (in record
// pools, as the clipping stage keeps them), one triangle polygon each, with
// the Material's style stood for by a DrawStyle.
struct OurScene {
  RecordPool<MeshVertex> vertices;
  RecordPool<MeshPolygon> polygons;
  DrawStyle style;
};

const Material* asMaterial(const DrawStyle& style) { return reinterpret_cast<const Material*>(&style); }
DrawStyle styleBehind(const Material* material) { return *reinterpret_cast<const DrawStyle*>(material); }

// Front faces run counter-clockwise on the picture, rows going down: with
// +y drawn upward that is clockwise in camera space, a normal
// (p1 - p0) x (p2 - p0) pointing away from the camera, dot(p0, normal) > 0.
// The normal is the polygon's own, made once with the scene as a mesh's face
// normals are, so a frame's test reads one corner, as the player's does.
Vector3 windingNormal(const MeshPolygon& p) {
  const Vector3 a = p.vertices[0]->position;
  return (p.vertices[1]->position - a).cross(p.vertices[2]->position - a);
}
bool facesCamera(const MeshPolygon& p) {
  const Vector3 a = p.vertices[0]->position;
  return a.x * p.normal.x + a.y * p.normal.y + a.z * p.normal.z > 0.0f;
}

void buildOurScene(const BenchScene& scene, SceneShading shading, const uint32_t* texture, OurScene& out) {
  const int vertexCount = static_cast<int>(scene.points.size());
  out.vertices = RecordPool<MeshVertex>(vertexCount, "scene bench", "vertices", "max_verts");
  for (int k = 0; k < vertexCount; ++k) out.vertices.add();
  for (size_t k = 0; k < scene.points.size(); ++k) {
    const ScenePoint& p = scene.points[k];
    MeshVertex& v = out.vertices[k];
    v.position = {p.x, p.y, p.z};
    if (shading == SceneShading::gouraud) {
      v.u = p.red;
      v.v = p.green;
      v.j = p.blue;
    } else {
      v.u = p.u;
      v.v = p.v;
    }
  }
  out.style = DrawStyle{};
  out.style.draws = true;
  out.style.render = 32;
  switch (shading) {
    case SceneShading::flat:
      out.style.style = MaterialStyle::flatColor32bpp;
      break;
    case SceneShading::gouraud:
      out.style.style = MaterialStyle::gouraud32bpp;
      break;
    case SceneShading::texture:
      out.style.style = MaterialStyle::texture32bpp;
      out.style.map32 = texture;
      out.style.mapWidth = out.style.mapHeight = 256;
      break;
  }
  const int polygonCount = static_cast<int>(scene.triangles.size() / 3);
  out.polygons = RecordPool<MeshPolygon>(polygonCount, "scene bench", "polygons", "max_polys");
  for (int t = 0; t < polygonCount; ++t) {
    MeshPolygon& p = out.polygons.add();
    p.material = const_cast<Material*>(asMaterial(out.style));
    p.count = 3;
    for (int c = 0; c < 3; ++c) p.vertices[c] = &out.vertices[static_cast<int>(scene.triangles[3 * t + c])];
    p.vertices[3] = p.vertices[0];
    p.normal = windingNormal(p);
    // The flat colour is the provoking (last) corner's, as GL_FLAT takes it.
    const ScenePoint& last = scene.points[scene.triangles[3 * t + 2]];
    p.color = (static_cast<uint32_t>(last.red) << 16) | (static_cast<uint32_t>(last.green) << 8) |
              static_cast<uint32_t>(last.blue);
  }
}

using Clock = std::chrono::steady_clock;
double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Our bare pipeline: the front-face test (submit), projection into the list,
// the depth sort and the draw (raster). The sort is timed on its own before
// the draw, which sorts again, and left out of the frame's time once.
template <class List>
void ourFrames(benchmark::State& state, const SceneCase& scene, const OurScene& ours, bool depthTest,
               Resolution resolution) {
  const int pixels = resolution.width * resolution.height;
  std::vector<uint32_t> picture(pixels, 0);
  std::vector<uint32_t> depthWords(pixels, 0);
  Layer32bpp target(picture.data(), resolution.width, resolution.height);
  Layer32bpp depthLayer(depthWords.data(), resolution.width, resolution.height);
  Zbuffer zbuffer(depthLayer);
  const Window window(target);
  std::vector<const MeshPolygon*> front(static_cast<size_t>(ours.polygons.count()));
  List list(styleBehind);
  double submit = 0, project = 0, sort = 0, draw = 0;
  struct StageTimes {
    double submit, project, sort, draw;
  };
  // One frame; its stage times. The first, untimed, touches the buffers.
  auto frame = [&]() -> StageTimes {
    const Clock::time_point t0 = Clock::now();
    size_t frontCount = 0;
    for (int k = 0; k < ours.polygons.count(); ++k)
      if (facesCamera(ours.polygons[k])) front[frontCount++] = &ours.polygons[k];
    const Clock::time_point t1 = Clock::now();
    list.reset();
    list.setViewport(window);
    stepFrameStamp();
    for (size_t k = 0; k < frontCount; ++k) list.addPolygon(*front[k]);
    const Clock::time_point t2 = Clock::now();
    depthSort();
    const Clock::time_point t3 = Clock::now();
    if constexpr (requires(List& l) { l.draw32(target, zbuffer); }) {
      zbuffer.frameTag = zbuffer.frameTag == Zbuffer::kLastFrameTag ? 0 : zbuffer.frameTag + Zbuffer::kFrameTagStep;
      if (zbuffer.frameTag == 0) std::fill(depthWords.begin(), depthWords.end(), 0u);
      list.draw32(target, zbuffer);
    } else {
      list.draw32(target);
    }
    const Clock::time_point t4 = Clock::now();
    return {secondsBetween(t0, t1), secondsBetween(t1, t2), secondsBetween(t2, t3), secondsBetween(t3, t4)};
  };
  frame();
  const long allocationsBefore = heapAllocations().load();
  for (auto _ : state) {
    const StageTimes t = frame();
    submit += t.submit;
    project += t.project;
    sort += t.sort;
    draw += t.draw;
    state.SetIterationTime(t.submit + t.project + t.draw);
  }
  const long allocations = heapAllocations().load() - allocationsBefore;
  if (allocations != 0) state.SkipWithError("a frame allocated on the heap");
  size_t drawn = 0;
  for (uint32_t pixel : picture) drawn += pixel != 0;
  if (drawn * 10 < picture.size()) state.SkipWithError("less than a tenth of the screen drawn (winding?)");
  const double frames = static_cast<double>(state.iterations());
  state.counters["submit_ms"] = 1000.0 * submit / frames;
  state.counters["project_ms"] = 1000.0 * project / frames;
  state.counters["sort_ms"] = 1000.0 * sort / frames;
  state.counters["raster_ms"] = 1000.0 * (draw - sort) / frames;
  state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
  (void)depthTest;
  setRates(state, scene.scene, pixelsPerFrame(scene, resolution, picture));
}

void ourRow(benchmark::State& state, const SceneCase* scene, SceneShading shading, bool depthTest,
            Resolution resolution) {
  static const std::vector<uint32_t> texture = checkerTexture();
  OurScene ours;
  buildOurScene(scene->scene, shading, texture.data(), ours);
  const int polygons = ours.polygons.count();
  initPolygonLists(polygons, ours.vertices.count(), 0);
  initZbufferList(polygons);
  if (depthTest)
    ourFrames<ZbufferPolygonList>(state, *scene, ours, depthTest, resolution);
  else
    ourFrames<PainterPolygonList>(state, *scene, ours, depthTest, resolution);
  resetPolygonBuffersForTests();
}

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
  // The quads cover the whole screen, a sphere about a fifth of it: a picture
  // drawn less than a tenth means the faces were culled.
  size_t drawn = 0;
  for (uint32_t pixel : times.picture) drawn += pixel != 0;
  if (drawn * 10 < times.picture.size()) {
    state.SkipWithError("llvmpipe drew less than a tenth of the screen (winding?)");
    return;
  }
  size_t frame = 0;
  for (auto _ : state) state.SetIterationTime(times.seconds[frame++ % times.seconds.size()]);
  state.SetLabel(times.renderer + (threads == 1 ? ", 1 thread" : ", all cores"));
  setRates(state, scene->scene, pixelsPerFrame(*scene, resolution, times.picture));
}

struct Registration {
  Registration() {
    for (const SceneCase& scene : sceneCases())
      for (SceneShading shading : {SceneShading::flat, SceneShading::gouraud, SceneShading::texture})
        for (bool depthTest : {false, true})
          for (Resolution resolution : kResolutions) {
            const std::string row = "BM_Scene/" + scene.name + "/" + shadingName(shading) + "/" +
                                    (depthTest ? "zbuffer" : "painter") + "/" + std::to_string(resolution.width) +
                                    "x" + std::to_string(resolution.height);
            benchrun::registerRow(row + "/ours", ourRow, &scene, shading, depthTest, resolution)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
#if DEMOPLAYER_HAVE_OSMESA
            for (int threads : {1, 0}) {
              const std::string name = row + "/llvmpipe_" + (threads == 1 ? "1thread" : "allcores");
              benchrun::registerRow(name, llvmpipeRow, &scene, shading, depthTest, resolution, threads)
                  ->Iterations(kFrames)
                  ->UseManualTime()
                  ->Unit(benchmark::kMillisecond);
            }
#endif
          }
  }
} registration;
}  // namespace
