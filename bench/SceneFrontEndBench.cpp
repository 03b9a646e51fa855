// The front end of the 3D pipeline: one frame of a scene tree submitted,
// back faces culled, every facing polygon transformed into camera space,
// clipped and stored in the pool, then flushed into a collector that only
// counts. Spheres of 2k, 20k and 200k triangles seen whole, and a camera
// inside a torus (most polygons cross the near or side planes), at the
// aspect of 640 x 480, in triangles per second.
//
// Peer: OpenCV's cv::transform of the same mesh's vertex positions by a 3 x 4
// matrix (the bare vertex transform, no culling or clipping), in the same
// unit: triangles of the mesh per second. Without OpenCV, a memcpy of the
// vertex positions stands in.
#include "bench/BenchRun.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Repository.h"
#include "core/Resource.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "engine3d/objects/PolygonCollector.h"
#include "engine3d/scene/Camera.h"
#include "engine3d/scene/Fustrum.h"
#include "engine3d/scene/FustrumPool.h"
#include "engine3d/scene/Node.h"
#include "support/MeshBuilder.h"

#if DEMOPLAYER_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {
constexpr float kPi = 3.14159265f;

struct CountingCollector final : PolygonCollector {
  long polygons = 0;
  void addPolygon(const MeshPolygon&) override { ++polygons; }
  void addLine(const MeshEdge&) override {}
  void reset() override { polygons = 0; }
};

// A torus around the y axis: `rings` around the main circle of radius R,
// `sides` around the tube of radius r; 2 * rings * sides triangles, one
// vertex per grid point, face normals from the winding.
std::unique_ptr<Mesh> makeTorusMesh(int rings, int sides, float R, float r, Material* material) {
  int verts = rings * sides;
  auto mesh = std::make_unique<Mesh>(verts, 2 * verts, 0);
  auto at = [&](int ring, int side) -> MeshVertex& { return mesh->verts[(ring % rings) * sides + side % sides]; };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j) {
      float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(rings);
      float b = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
      MeshVertex& v = at(i, j);
      v.position = {(R + r * std::cos(b)) * std::cos(a), r * std::sin(b), (R + r * std::cos(b)) * std::sin(a)};
      v.normal = {std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
      v.u = static_cast<float>(i) / static_cast<float>(rings);
      v.v = static_cast<float>(j) / static_cast<float>(sides);
    }
  int p = 0;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j) {
      MeshVertex* quad[4] = {&at(i, j), &at(i + 1, j), &at(i + 1, j + 1), &at(i, j + 1)};
      for (int half = 0; half < 2; ++half) {
        MeshPolygon& poly = mesh->polys[p++];
        poly.material = material;
        poly.color = 0x808080;
        poly.count = 3;
        poly.vertices[0] = quad[0];
        poly.vertices[1] = half ? quad[2] : quad[1];
        poly.vertices[2] = half ? quad[3] : quad[2];
        poly.vertices[3] = quad[0];
      }
    }
  mesh->computeFaceNormals();
  return mesh;
}

// A polygon faces the camera when its normal points away from it (the
// winding of the mesh files); the builder's normals point out of the solid,
// so flipping every polygon once makes the near half the facing one.
void turnInsideOut(Mesh& mesh) {
  for (int k = 0; k < mesh.nbrPolys; ++k) Mesh::flipPolygon(mesh.polys[k]);
}

// One node drawing a mesh that the Repository holds, as in a script.
struct Scene {
  static constexpr const char* kMeshName = "front_end_mesh";

  ~Scene() {
    root.reset();  // lets go of the mesh first
    fustrumPool() = FustrumPool{};
    repository().destroy(kMeshName);
  }

  void frame() {
    fustrum.beginFrame();
    collector.reset();
    camera.setup(fustrum);
    root->updateWorld();
    stepFrameStamp();
    root->submitPolygons(fustrum);
    stepFrameStamp();
    fustrum.flushPolygons(collector);
  }

  Material material;
  Mesh* mesh = nullptr;
  std::unique_ptr<Node> root = std::make_unique<Node>();
  Camera camera;
  Fustrum fustrum;
  CountingCollector collector;
};

std::unique_ptr<Scene> makeScene(std::unique_ptr<Mesh> mesh, const Vector3& eye, const Vector3& lookat) {
  initFustrumPool(2 * mesh->nbrPolys + 64, 6 * mesh->nbrVerts + 256, 16);
  auto scene = std::make_unique<Scene>();
  scene->material.style = MaterialStyle::texture32bpp;
  for (int k = 0; k < mesh->nbrPolys; ++k) mesh->polys[k].material = &scene->material;
  scene->mesh = mesh.get();
  repository().insert(std::make_unique<ResourceOwner<Mesh>>(std::move(mesh)), Scene::kMeshName);
  scene->root->drawMesh(Scene::kMeshName);
  scene->camera.position = eye;
  scene->camera.lookat = lookat;
  scene->fustrum.aspect = 640.0f / 480.0f;
  return scene;
}

void reportTriangles(benchmark::State& state, const Mesh& mesh) {
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(mesh.nbrPolys) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

std::unique_ptr<Scene> sphereScene(int triangles) {
  auto mesh = makeSphereMesh(triangles, 1.0f);
  turnInsideOut(*mesh);
  return makeScene(std::move(mesh), {0, 0, 3}, {0, 0, 0});
}

std::unique_ptr<Scene> torusScene() {
  auto mesh = makeTorusMesh(100, 100, 4.0f, 1.5f, nullptr);  // 20,000 triangles
  turnInsideOut(*mesh);  // seen from inside the tube
  return makeScene(std::move(mesh), {4.0f, 0, 0}, {4.0f, 0.2f, 3.0f});
}

void BM_FrontEndSphere(benchmark::State& state) {
  auto scene = sphereScene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene->frame();
    benchmark::DoNotOptimize(scene->collector.polygons);
  }
  reportTriangles(state, *scene->mesh);
  state.counters["drawn"] = static_cast<double>(scene->collector.polygons);
}

void BM_FrontEndInsideTorus(benchmark::State& state) {
  auto scene = torusScene();
  for (auto _ : state) {
    scene->frame();
    benchmark::DoNotOptimize(scene->collector.polygons);
  }
  reportTriangles(state, *scene->mesh);
  state.counters["drawn"] = static_cast<double>(scene->collector.polygons);
}

// The peer: every vertex position through one 3 x 4 transform.
void runPeer(benchmark::State& state, const Mesh& mesh) {
  std::vector<float> points(static_cast<size_t>(mesh.nbrVerts) * 3);
  for (int k = 0; k < mesh.nbrVerts; ++k) std::memcpy(&points[static_cast<size_t>(k) * 3], &mesh.verts[k].position, 12);
#if DEMOPLAYER_HAVE_OPENCV
  cv::Mat source(mesh.nbrVerts, 1, CV_32FC3, points.data());
  cv::Mat target(mesh.nbrVerts, 1, CV_32FC3);
  float m[12] = {1.2990381f, 0, 0, 0, 0, 1.7320508f, 0, 0, 0, 0, -1, 3};
  cv::Mat matrix(3, 4, CV_32F, m);
  for (auto _ : state) {
    cv::transform(source, target, matrix);
    benchmark::DoNotOptimize(target.data);
  }
#else
  std::vector<float> target(points.size());
  for (auto _ : state) {
    std::memcpy(target.data(), points.data(), points.size() * sizeof(float));
    benchmark::DoNotOptimize(target.data());
  }
#endif
  reportTriangles(state, mesh);
}

void BM_FrontEndSpherePeerTransform(benchmark::State& state) {
  auto mesh = makeSphereMesh(static_cast<int>(state.range(0)), 1.0f);
  runPeer(state, *mesh);
}

void BM_FrontEndInsideTorusPeerTransform(benchmark::State& state) {
  auto mesh = makeTorusMesh(100, 100, 4.0f, 1.5f, nullptr);
  runPeer(state, *mesh);
}
}  // namespace

BENCHMARK(BM_FrontEndSphere)->Arg(2000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_FrontEndSpherePeerTransform)->Arg(2000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_FrontEndInsideTorus);
BENCHMARK(BM_FrontEndInsideTorusPeerTransform);
