// The authoring tools beside assimp on the same work:
// - OptimizeMesh (weld, then merge into quads) on a finely cut torus of
//   100,000 triangles with unshared corners, as the ASE reader gives a mesh
//   (300,000 vertices), beside assimp's vertex-joining step
//   (aiProcess_JoinIdenticalVertices) on the same corners, read from an OBJ
//   text held in memory; the read is outside the timing, only the step counts;
// - the plain search of welding at 10,000 triangles, beside the grid search;
// - Ase2script converting a scene that fills the tables (128 objects with
//   512 keys in each track, 8 cameras, 32 lights), beside assimp's ASE
//   importer reading the same scene.
// Ratios to read: assimp's time over ours. Counters give both results'
// vertex counts, which must agree.
#include "bench/BenchRun.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/LogStream.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "support/PlainWeld.h"
#include "tools/Ase2script.h"
#include "tools/AseScene.h"
#include "tools/OptimizeMesh.h"

#ifdef DEMOPLAYER_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {
// Two workloads are generated here. Torus corners go into a TorusMesh, which is restored with the
// timer paused because welding rewrites it in place; assimp gets the same corners through objText.
// The scene text goes into a file made by fullScenePath, which the converter and assimp's importer
// both read. The assimp rows are built only when DEMOPLAYER_HAVE_ASSIMP is defined. The converter
// row changes the current directory and the log's file name, so it must run through to its last
// lines to set them again.
Material gMaterial;

struct TorusCorner {
  Vector3 position;
  float u, v;
};

// rings x sides quads, two triangles each, every corner its own vertex.
std::vector<TorusCorner> torusCorners(int rings, int sides) {
  // A tube of radius 3 around a circle of radius 10: i goes round the circle and j round the tube.
  // With 250 rings, i = 125 and j = 0 give a = pi and r = 13, so the point is about (-13, 0, 0)
  // with u = 0.5 and v = 0. At i = rings the place is that of i = 0 up to rounding, but u is 1
  // instead of 0, so the seam's corners differ in their texture coordinates.
  auto at = [&](int i, int j) {
    const double a = 2 * M_PI * i / rings, b = 2 * M_PI * j / sides;
    const double r = 10 + 3 * std::cos(b);
    return TorusCorner{{static_cast<float>(r * std::cos(a)), static_cast<float>(3 * std::sin(b)),
                        static_cast<float>(r * std::sin(a))},
                       static_cast<float>(i) / rings, static_cast<float>(j) / sides};
  };
  std::vector<TorusCorner> corners;
  // Each quad gives (0,0) (1,0) (0,1) and then (0,1) (1,0) (1,1). Both triangles wind the same way
  // and run along the shared diagonal in opposite directions. The first pair names the type that
  // the bare braces after it take. Six corners a quad make 250 * 200 * 6 = 300,000.
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j)
      for (auto [di, dj] : {std::pair{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}}) corners.push_back(at(i + di, j + dj));
  return corners;
}

// A mesh over the corners and a saved copy of its records, put back before
// every run.
class TorusMesh {
 public:
  TorusMesh(int rings, int sides) : corners_(torusCorners(rings, sides)) {
    const int32_t verts = static_cast<int32_t>(corners_.size());
    mesh = std::make_unique<Mesh>(verts, verts / 3, 0);
    for (int32_t k = 0; k < verts; ++k) {
      mesh->verts[k].position = corners_[k].position;
      mesh->verts[k].u = corners_[k].u;
      mesh->verts[k].v = corners_[k].v;
    }
    // Polygon p owns vertices 3p to 3p + 2, in corner order, so no two polygons share a vertex
    // before welding.
    for (int32_t p = 0; p < verts / 3; ++p) {
      MeshPolygon& polygon = mesh->polys[p];
      polygon.count = 3;
      polygon.material = &gMaterial;
      for (int c = 0; c < 3; ++c) polygon.vertices[c] = &mesh->verts[3 * p + c];
      // A triangle uses three slots; the fourth repeats the first corner, so no unset pointer is
      // saved.
      polygon.vertices[3] = polygon.vertices[0];
    }
    // The normals come before the copies are taken, so whatever they write into the records is
    // part of what restore puts back.
    mesh->computeFaceNormals();
    verts_.assign(mesh->verts, mesh->verts + verts);
    polys_.assign(mesh->polys, mesh->polys + verts / 3);
  }
  // The saved polygons hold raw pointers into mesh->verts, so that array must keep its address and
  // its full size for the life of this object. The counts are reset with the records, because
  // welding and merging leave smaller ones behind.
  void restore() {
    std::copy(verts_.begin(), verts_.end(), mesh->verts);
    std::copy(polys_.begin(), polys_.end(), mesh->polys);
    mesh->nbrVerts = static_cast<int32_t>(verts_.size());
    mesh->nbrPolys = static_cast<int32_t>(polys_.size());
  }
  // The same corners as an OBJ text: one "v" and one "vt" per corner.
  std::string objText() const {
    std::string text;
    char line[128];
    for (const TorusCorner& c : corners_) {
      // Nine significant digits are enough to read a float back as the same value, so the text
      // loses nothing against the mesh.
      std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\nvt %.9g %.9g\n", c.position.x, c.position.y, c.position.z, c.u,
                    c.v);
      text += line;
    }
    // OBJ indices start at 1, and position and texture index are equal because the two lines are
    // written together for each corner. Six corners give faces at k = 1 and k = 4, the last one
    // ending at 4 + 2 = 6.
    for (size_t k = 1; k + 2 <= corners_.size(); k += 3) {
      std::snprintf(line, sizeof line, "f %zu/%zu %zu/%zu %zu/%zu\n", k, k, k + 1, k + 1, k + 2, k + 2);
      text += line;
    }
    return text;
  }

  std::unique_ptr<Mesh> mesh;

 private:
  std::vector<TorusCorner> corners_;
  std::vector<MeshVertex> verts_;
  std::vector<MeshPolygon> polys_;
};

constexpr int kRings = 250, kSides = 200;  // 100,000 triangles

void BM_OptimizeMesh_Torus100k(benchmark::State& state) {
  TorusMesh torus(kRings, kSides);
  for (auto _ : state) {
    state.PauseTiming();
    // Without this, the second iteration would weld a mesh that is already welded and the mean
    // time would drop.
    torus.restore();
    state.ResumeTiming();
    weldVertices(*torus.mesh);
    mergeQuads(*torus.mesh);
  }
  state.counters["verts_after"] = torus.mesh->nbrVerts;
  state.counters["polys_after"] = torus.mesh->nbrPolys;
  // An item is a corner before welding, 300,000 an iteration, the same count as in the assimp row
  // so that their rates compare.
  state.SetItemsProcessed(state.iterations() * 3 * kRings * kSides * 2);
}
BENCHMARK(BM_OptimizeMesh_Torus100k)->Unit(benchmark::kMillisecond);

#ifdef DEMOPLAYER_HAVE_ASSIMP
void BM_Assimp_JoinIdenticalVertices_Torus100k(benchmark::State& state) {
  // The text is a string of its own, so the temporary mesh may go at the end of this statement.
  const std::string obj = TorusMesh(kRings, kSides).objText();
  Assimp::Importer importer;
  unsigned joined = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const aiScene* scene = importer.ReadFileFromMemory(obj.data(), obj.size(), 0, "obj");
    // The step is comparable only if the import kept one vertex for each corner in a single mesh,
    // 300,000 in all; a reader that had split or joined them would change the work.
    if (!scene || scene->mNumMeshes != 1 || scene->mMeshes[0]->mNumVertices != 3u * kRings * kSides * 2) {
      state.SkipWithError("assimp did not read the torus corners");
      return;
    }
    state.ResumeTiming();
    // This works on the scene the importer still owns from the read above; the next read frees it,
    // so the count is taken at once.
    scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
    joined = scene->mMeshes[0]->mNumVertices;
  }
  state.counters["verts_after"] = joined;
  state.SetItemsProcessed(state.iterations() * 3 * kRings * kSides * 2);
}
BENCHMARK(BM_Assimp_JoinIdenticalVertices_Torus100k)->Unit(benchmark::kMillisecond);
#endif

constexpr int kSmallRings = 100, kSmallSides = 50;  // 10,000 triangles

// The weld function is a template argument, so both searches run under an identical loop. Quads
// are not merged here, and an iteration counts 30,000 corners.
template <void (*Weld)(Mesh&)>
void weldTorus10k(benchmark::State& state) {
  TorusMesh torus(kSmallRings, kSmallSides);
  for (auto _ : state) {
    state.PauseTiming();
    torus.restore();
    state.ResumeTiming();
    Weld(*torus.mesh);
  }
  state.counters["verts_after"] = torus.mesh->nbrVerts;
  state.SetItemsProcessed(state.iterations() * 3 * kSmallRings * kSmallSides * 2);
}
void BM_WeldGrid_Torus10k(benchmark::State& state) { weldTorus10k<weldVertices>(state); }
void BM_WeldPlainLoops_Torus10k(benchmark::State& state) { weldTorus10k<weldVerticesPlain>(state); }
BENCHMARK(BM_WeldGrid_Torus10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldPlainLoops_Torus10k)->Unit(benchmark::kMillisecond);

// A scene that fills the tables, written once into a scratch folder.
const std::string& fullScenePath() {
  // A local static is initialised on the first call alone, so whichever row asks first writes the
  // file, ahead of its timed loop.
  static const std::string path = [] {
    const std::filesystem::path folder = benchScratchFolder() / "tools";
    std::filesystem::create_directories(folder);
    std::ostringstream scene;
    scene << "*3DSMAX_ASCIIEXPORT\t200\n";
    // Key k = 3 is written as 480, 1.5, -0.75, 0.375, and a rotation key gets a fourth number,
    // 0.01. The values change from key to key, so no two neighbours in a track are equal.
    auto keys = [&](const char* key, int n, bool rotation) {
      for (int k = 0; k < n; ++k)
        scene << "\t\t\t" << key << " " << k * 160 << "\t" << k * 0.5 << "\t" << -k * 0.25 << "\t" << k * 0.125
              << (rotation ? "\t0.01" : "") << "\n";
    };
    for (int o = 0; o < AseSceneTables::kMaxObjects; ++o) {
      scene << "*GEOMOBJECT {\n\t*NODE_NAME \"Object" << o << "\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"Object" << o
            << "\"\n\t\t*TM_POS 1.0 2.0 3.0\n\t\t*TM_ROTAXIS 0 0 1\n\t\t*TM_ROTANGLE 0\n\t\t*TM_SCALE 1 1 1\n\t}\n"
            << "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"Object" << o << "\"\n\t\t*CONTROL_POS_TRACK {\n";
      keys("*CONTROL_POS_SAMPLE", kAseMaxKeys, false);
      scene << "\t\t}\n\t\t*CONTROL_ROT_TRACK {\n";
      keys("*CONTROL_ROT_SAMPLE", kAseMaxKeys, true);
      scene << "\t\t}\n\t\t*CONTROL_SCALE_TRACK {\n";
      keys("*CONTROL_TCB_SCL_KEY", kAseMaxKeys, false);
      scene << "\t\t}\n\t}\n}\n";
    }
    // A target camera has two NODE_TM blocks, told apart by name: its own, and the one ending in
    // ".Target" for the point it looks at.
    for (int c = 0; c < AseSceneTables::kMaxCameras; ++c) {
      scene << "*CAMERAOBJECT {\n\t*NODE_NAME \"Camera" << c << "\"\n\t*CAMERA_TYPE Target\n"
            << "\t*NODE_TM {\n\t\t*NODE_NAME \"Camera" << c << "\"\n\t\t*TM_POS 0 -100 50\n\t}\n"
            << "\t*NODE_TM {\n\t\t*NODE_NAME \"Camera" << c << ".Target\"\n\t\t*TM_POS 0 0 0\n\t}\n";
      // The field of view climbs from 0.5 to 0.5 + 63 * 0.01 = 1.13 over the 64 settings.
      for (int k = 0; k < 64; ++k)
        scene << "\t*CAMERA_SETTINGS {\n\t\t*TIMEVALUE " << k * 160 << "\n\t\t*CAMERA_NEAR 0\n\t\t*CAMERA_FAR 1000\n"
              << "\t\t*CAMERA_FOV " << 0.5 + k * 0.01 << "\n\t\t*CAMERA_TDIST 100\n\t}\n";
      scene << "}\n";
    }
    for (int l = 0; l < AseSceneTables::kMaxLights; ++l)
      scene << "*LIGHTOBJECT {\n\t*NODE_NAME \"Light" << l << "\"\n\t*LIGHT_TYPE Omni\n\t*NODE_TM {\n\t\t*NODE_NAME \"Light"
            << l << "\"\n\t\t*TM_POS " << l << " 10 10\n\t}\n\t*LIGHT_SETTINGS {\n\t\t*TIMEVALUE 0\n"
            << "\t\t*LIGHT_COLOR 1 1 1\n\t\t*LIGHT_INTENS 1\n\t}\n}\n";
    const std::string file = (folder / "full.ase").string();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    const std::string text = scene.str();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return file;
  }();
  return path;
}

void BM_Ase2script_FullTables(benchmark::State& state) {
  const std::string scene = fullScenePath();
  const std::filesystem::path folder = std::filesystem::path(scene).parent_path();
  const std::filesystem::path previous = std::filesystem::current_path();
  // The settings, scene and script files are all named without a folder below, so they resolve
  // only while this one is current.
  std::filesystem::current_path(folder);
  logstream::instance().setFileName("bench-log.txt");
  logstream::instance().open();
  uint64_t bytes = 0;
  for (auto _ : state) {
    Ase2script tool;
    std::unique_ptr<Tokenizer> settings;
    {
      std::FILE* out = std::fopen("settings.txt", "wb");
      std::fputs("{ ase_filename = \"full.ase\" out_filename = \"full.txt\" }", out);
      // Closing flushes the line to the file before the Tokenizer opens it. Writing and parsing
      // these settings is inside the timing.
      std::fclose(out);
      settings = std::make_unique<Tokenizer>("settings.txt");
      tool.create(*settings);
    }
    tool.execute(0.0f);
    state.PauseTiming();
    logstream::instance().reset();
    state.ResumeTiming();
  }
  // The sizes are read before the old directory returns, as both names are relative. The byte rate
  // counts the scene read, not the script written.
  bytes = std::filesystem::file_size("full.ase");
  state.counters["objects"] = aseSceneTables().objectCount;
  state.counters["script_MB"] = static_cast<double>(std::filesystem::file_size("full.txt")) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  logstream::instance().close();
  logstream::instance().setFileName("logfile.txt");
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_Ase2script_FullTables)->Unit(benchmark::kMillisecond);

#ifdef DEMOPLAYER_HAVE_ASSIMP
void BM_Assimp_ReadAse_FullTables(benchmark::State& state) {
  const std::string scene = fullScenePath();
  Assimp::Importer importer;
  unsigned channels = 0, nodes = 0;
  for (auto _ : state) {
    // The importer frees its previous scene when it reads again, so from the second iteration on
    // that release is timed too.
    const aiScene* read = importer.ReadFile(scene, 0);
    if (!read) {
      state.SkipWithError(importer.GetErrorString());
      return;
    }
    // A scene without animations reports 0 here, which shows at once that the importer skipped the
    // tracks.
    channels = read->mNumAnimations ? read->mAnimations[0]->mNumChannels : 0;
    nodes = read->mRootNode ? read->mRootNode->mNumChildren : 0;
    benchmark::DoNotOptimize(read);
  }
  state.counters["animated_nodes"] = channels;
  state.counters["root_children"] = nodes;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(scene)));
}
BENCHMARK(BM_Assimp_ReadAse_FullTables)->Unit(benchmark::kMillisecond);
#endif
}  // namespace
