// The mesh effects as a frame runs them (parameters fetched, the vertices
// rewritten, normals recomputed where the effect does), on spheres of about
// 20k and 200k vertices from the test-support builder, in vertices per
// second, beside BM_MeshVertexMemcpy: a memcpy of the same vertex array, the
// floor any per-vertex pass stands on.
#include "bench/BenchRun.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ResourceFamilies.h"
#include "core/Modifier.h"
#include "core/Repository.h"
#include "core/Tokenizer.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "layers/surfaces/Layer8bpp.h"
#include "support/MeshBuilder.h"

namespace {
// Triangles of the two spheres: about 20k and 200k vertices.
constexpr int kSmallSphere = 40000;
constexpr int kLargeSphere = 400000;

// A Repository holding three equal spheres ("src", "key", "t") drawn by
// "water", a 256 x 256 height map, the movers the effects read, and one
// effect made from `effectText` (named "fx"), in a temporary folder for the
// script text; all gone with the object.
class MeshScene {
 public:
  MeshScene(int triangles, const std::string& effectText) : heights_(256 * 256) {
    for (size_t n = 0; n < heights_.size(); ++n) heights_[n] = static_cast<uint8_t>(100 + n % 57);
    folder_ = (std::filesystem::temp_directory_path() / "mesh-bench-XXXXXX").string();
    if (!mkdtemp(folder_.data())) std::abort();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    repository().resetForTests();
    registerAllResources();
    auto material = std::make_unique<ResourceObject<Material>>();
    Material* water = &material->get();
    repository().insert(std::move(material), "water");
    for (const char* name : {"src", "key", "t"}) {
      std::unique_ptr<Mesh> sphere = makeSphereMesh(triangles, 100.0f, {.material = water});
      vertices_ = sphere->nbrVerts;
      repository().insert(std::make_unique<ResourceOwner<Mesh>>(std::move(sphere)), name);
    }
    repository().insert(std::make_unique<ResourceOwner<Layer8bpp>>(std::make_unique<Layer8bpp>(heights_.data(), 256, 256)),
                        "map");
    std::ofstream("scene.txt") << "Vector3 spin = linear [ ( 0 , 0 , 0 ) , ( 3 , 1 , 2 ) , 0.1 ]\n"
                               << "Vector3 slide = linear [ ( 0 , 0 , 0 ) , ( 10 , 0 , 0 ) , 0.5 ]\n"
                               << effectText << "\n";
    Tokenizer tokens("scene.txt");
    repository().create(tokens);
    repository().create(tokens);
    effect_ = &repository().aquire<Modifier>(repository().create(tokens));
  }
  ~MeshScene() {
    repository().resetForTests();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  Modifier& effect() { return *effect_; }
  int vertices() const { return vertices_; }

 private:
  std::vector<uint8_t> heights_;
  std::string folder_;
  std::filesystem::path previous_;
  Modifier* effect_ = nullptr;
  int vertices_ = 0;
};

void runMeshEffect(benchmark::State& state, const std::string& effectText) {
  MeshScene scene(static_cast<int>(state.range(0)), effectText);
  float t = 0.0f;
  for (auto _ : state) {
    scene.effect().execute(t);
    t += 0.01f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * scene.vertices());
  state.counters["vertices"] = scene.vertices();
}

void BM_MeshVertexMemcpy(benchmark::State& state) {
  const int triangles = static_cast<int>(state.range(0));
  std::unique_ptr<Mesh> from = makeSphereMesh(triangles, 100.0f);
  std::unique_ptr<Mesh> to = makeSphereMesh(triangles, 100.0f);
  const size_t bytes = sizeof(MeshVertex) * static_cast<size_t>(from->nbrVerts);
  for (auto _ : state) {
    std::memcpy(to->verts, from->verts, bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * from->nbrVerts);
  state.counters["vertices"] = from->nbrVerts;
}

void BM_MeshTextureScrolling(benchmark::State& state) {
  runMeshEffect(state, "MeshTextureScrolling fx { mesh = t source = src material = water offset_u = const 0.01 }");
}
void BM_EnvmapMesh(benchmark::State& state) { runMeshEffect(state, "EnvmapMesh fx { mesh = t rotation = spin }"); }
void BM_MeshDisplacer(benchmark::State& state) {
  runMeshEffect(state, "MeshDisplacer fx { mesh = t source = src map = map intensity = const 0.02 }");
}
void BM_MeshMorpher(benchmark::State& state) {
  runMeshEffect(state, "MeshMorpher fx { mesh = t nbr_steps = const 2 morphing_factor = const 0.5 step1 = src step2 = key }");
}
void BM_MeshBlobbyfier(benchmark::State& state) {
  runMeshEffect(state, "MeshBlobbyfier fx { mesh = t source = src base = const 100 }");
}
void BM_MeshSpherifier(benchmark::State& state) {
  runMeshEffect(state, "MeshSpherifier fx { mesh = t source = src nbr_balls = const 8 radius_base = const 40 }");
}
void BM_MeshDelayer(benchmark::State& state) {
  runMeshEffect(state, "MeshDelayer fx { mesh = t source = src radius = const 100 delay = const 0.05 "
                       "rotation_mover = spin position_mover = slide }");
}
}  // namespace

#define MESH_SPHERES Arg(kSmallSphere)->Arg(kLargeSphere)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_MeshVertexMemcpy)->MESH_SPHERES;
BENCHMARK(BM_MeshTextureScrolling)->MESH_SPHERES;
BENCHMARK(BM_EnvmapMesh)->MESH_SPHERES;
BENCHMARK(BM_MeshDisplacer)->MESH_SPHERES;
BENCHMARK(BM_MeshMorpher)->MESH_SPHERES;
BENCHMARK(BM_MeshBlobbyfier)->MESH_SPHERES;
BENCHMARK(BM_MeshSpherifier)->MESH_SPHERES;
BENCHMARK(BM_MeshDelayer)->MESH_SPHERES;
