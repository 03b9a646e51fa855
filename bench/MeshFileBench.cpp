// Loading speed of the "ase" reader on a finely cut torus of about 100k faces
// made here at start (texture vertices, face and vertex normals, a Material
// list), beside assimp's importer on the same file (no post-processing; run
// only when assimp was found). Both first check they read the same face
// count. Then the "msh" writer and reader on the loaded mesh, in bytes per second.
#include "bench/BenchRun.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#ifdef DEMOPLAYER_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include "core/Repository.h"
#include "core/Resource.h"
#include "engine3d/meshfiles/GenMeshs.h"
#include "engine3d/objects/Material.h"
#include "tools/DumpMsh.h"

namespace {
// The grid closes on itself both ways, so it has 250 * 200 = 50,000 vertices and as many quads,
// each cut into two triangles. The face count checks below compare against kFaces, so the torus
// writer must keep to exactly two faces per grid cell.
constexpr int kRings = 250;
constexpr int kSides = 200;  // 2 * 250 * 200 = 100,000 faces
constexpr int kFaces = 2 * kRings * kSides;

// In the run's own folder: two benchmark runs at once would otherwise
// rewrite each other's files while they are read.
std::filesystem::path benchFolder() {
  // A function static: the directory is created on the first call, and later calls return the same
  // path without touching the disk.
  static const std::filesystem::path folder = [] {
    std::filesystem::path made = benchScratchFolder() / "meshes";
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

// The torus as an export would write it.
std::string torusAse() {
  // Each count is written ahead of its list, so a changed loop below needs its header number
  // changed with it.
  std::ostringstream out;
  char line[256];
  out << "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"torus made by the mesh benchmark\"\n"
         "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n\t\t*MATERIAL_NAME \"Material #1\"\n"
         "\t\t*MATERIAL_CLASS \"Standard\"\n\t}\n}\n"
         "*GEOMOBJECT {\n\t*NODE_NAME \"Torus #1\"\n\t*MESH {\n\t\t*TIMEVALUE 0\n";
  const int nbrVerts = kRings * kSides;
  out << "\t\t*MESH_NUMVERTEX " << nbrVerts << "\n\t\t*MESH_NUMFACES " << kFaces << "\n\t\t*MESH_VERTEX_LIST {\n";
  // Wraps both ways, so the last ring joins the first and the last side the first: index(250, 0)
  // is 0 and index(249, 200) is 249 * 200 = 49,800. Callers may therefore pass r + 1 and s + 1
  // unchecked.
  auto index = [](int r, int s) { return (r % kRings) * kSides + s % kSides; };
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSides; ++s) {
      // a turns round the hole and b round the tube; d is the distance from the axis, between 1.5
      // and 2.5.
      const double a = 2 * M_PI * r / kRings, b = 2 * M_PI * s / kSides, d = 2.0 + 0.5 * std::cos(b);
      std::snprintf(line, sizeof line, "\t\t\t*MESH_VERTEX %5d\t%.4f\t%.4f\t%.4f\n", index(r, s), d * std::cos(a),
                    d * std::sin(a), 0.5 * std::sin(b));
      out << line;
    }
  out << "\t\t}\n\t\t*MESH_FACE_LIST {\n";
  int face = 0;
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSides; ++s) {
      // The corners go round the quad, and the inner loop fans it from q[0]. For r = s = 0 they
      // are 0, 200, 201, 1, giving the faces (0, 200, 201) and (0, 201, 1).
      const int q[4] = {index(r, s), index(r + 1, s), index(r + 1, s + 1), index(r, s + 1)};
      for (int t = 0; t < 2; ++t) {
        std::snprintf(line, sizeof line,
                      "\t\t\t*MESH_FACE %6d:    A: %6d B: %6d C: %6d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 "
                      "\t*MESH_MTLID 0\n",
                      face++, q[0], q[1 + t], q[2 + t]);
        out << line;
      }
    }
  out << "\t\t}\n\t\t*MESH_NUMTVERTEX " << nbrVerts << "\n\t\t*MESH_TVERTLIST {\n";
  for (int k = 0; k < nbrVerts; ++k) {
    // k / kSides is an integer division made before the cast, so it yields the ring. For k = 450
    // that is ring 2, side 50: 2 / 250 = 0.0080 and 50 / 200 = 0.2500.
    std::snprintf(line, sizeof line, "\t\t\t*MESH_TVERT %d\t%.4f\t%.4f\t0.0000\n", k, double(k / kSides) / kRings,
                  double(k % kSides) / kSides);
    out << line;
  }
  out << "\t\t}\n\t\t*MESH_NUMTVFACES " << kFaces << "\n\t\t*MESH_TFACELIST {\n";
  face = 0;
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSides; ++s) {
      // Texture vertex k belongs to vertex k, so the texture faces repeat the corners and the
      // split of the face list. Faces across the seam run from 0.9960 back to 0 because no seam
      // vertices are doubled.
      const int q[4] = {index(r, s), index(r + 1, s), index(r + 1, s + 1), index(r, s + 1)};
      for (int t = 0; t < 2; ++t) {
        std::snprintf(line, sizeof line, "\t\t\t*MESH_TFACE %d\t%d\t%d\t%d\n", face++, q[0], q[1 + t], q[2 + t]);
        out << line;
      }
    }
  out << "\t\t}\n\t\t*MESH_NORMALS {\n";
  for (int f = 0; f < kFaces; ++f) {
    // Constant normals, not computed from the torus: they give the readers the usual four lines
    // per face to parse. This is the longest text put in `line`, about 185 characters; snprintf
    // would cut anything beyond 255.
    std::snprintf(line, sizeof line,
                  "\t\t\t*MESH_FACENORMAL %d\t0.0000\t0.0000\t1.0000\n\t\t\t\t*MESH_VERTEXNORMAL 0\t0.0000\t0.0000\t1.0000\n"
                  "\t\t\t\t*MESH_VERTEXNORMAL 1\t0.0000\t0.0000\t1.0000\n\t\t\t\t*MESH_VERTEXNORMAL 2\t0.0000\t0.0000\t1.0000\n",
                  f);
    out << line;
  }
  out << "\t\t}\n\t}\n\t*MATERIAL_REF 0\n}\n";
  return out.str();
}

// The player reads files of the demo folder only: the benchmarks work in
// the bench folder for their life.
class InBenchFolder {
 public:
  // The old directory is saved in the initializer list, before the body changes it. The working
  // directory belongs to the whole process, so the destructor puts it back even when a benchmark
  // returns early.
  InBenchFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(benchFolder()); }
  ~InBenchFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// The file in the bench folder, written once.
const std::string& torusFile() {
  static const std::string name = [] {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its name is handed out. The name is relative: callers need an InBenchFolder alive to
    // open it.
    std::ofstream(benchFolder() / "torus.ase", std::ios::binary) << torusAse();
    return std::string("torus.ase");
  }();
  return name;
}

// One material serves every load. torusMesh() calls this while its own static is still being
// initialised, so the material is finished first and destroyed after that mesh.
Material* benchMaterial() {
  static Material material;
  return &material;
}

// A relative name is looked up in the current directory, and file_size throws when the file is
// missing.
int64_t fileBytes(const std::string& name) { return static_cast<int64_t>(std::filesystem::file_size(name)); }

void BM_AseLoadOurs(benchmark::State& state) {
  InBenchFolder folder;
  const std::string& file = torusFile();
  // An untimed load, so a wrong count ends the run before the timing loop is entered.
  if (GenMeshs().loadMesh(file, benchMaterial())->nbrPolys != kFaces) {
    state.SkipWithError("wrong face count");
    return;
  }
  for (auto _ : state) {
    // The mesh dies at the end of each iteration, so freeing it is part of the measured time.
    std::unique_ptr<Mesh> mesh = GenMeshs().loadMesh(file, benchMaterial());
    benchmark::DoNotOptimize(mesh->verts);
  }
  state.SetBytesProcessed(state.iterations() * fileBytes(file));
  state.counters["faces"] = kFaces;
}
BENCHMARK(BM_AseLoadOurs)->Unit(benchmark::kMillisecond);

#ifdef DEMOPLAYER_HAVE_ASSIMP
// Sums over all meshes of the scene. A null scene, which ReadFile returns on failure, counts as 0
// faces and so fails the caller's check.
unsigned assimpFaces(const aiScene* scene) {
  unsigned faces = 0;
  for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
  return faces;
}

void BM_AseLoadAssimp(benchmark::State& state) {
  InBenchFolder folder;
  const std::string& file = torusFile();
  {
    // The importer owns the scene it returns; this block frees both before the timing starts.
    Assimp::Importer importer;
    if (assimpFaces(importer.ReadFile(file, 0)) != kFaces) {
      state.SkipWithError("assimp read another face count");
      return;
    }
  }
  for (auto _ : state) {
    // A new importer per iteration, so the scene is freed inside the timing as our mesh is.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, 0);
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(state.iterations() * fileBytes(file));
  state.counters["faces"] = kFaces;
}
BENCHMARK(BM_AseLoadAssimp)->Unit(benchmark::kMillisecond);
#endif

// Loaded on the first call only, by relative name, so that call must be made inside the bench
// folder.
const Mesh& torusMesh() {
  static const std::unique_ptr<Mesh> mesh = GenMeshs().loadMesh(torusFile(), benchMaterial());
  return *mesh;
}

void BM_MshWrite(benchmark::State& state) {
  InBenchFolder folder;
  const Mesh& mesh = torusMesh();
  int64_t bytes = 0;
  for (auto _ : state) {
    // A fresh stream each time, so tellp() gives the bytes of this one body. The classic locale
    // keeps digit grouping and decimal commas out of the numbers.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    writeMshBody(out, mesh, "mat", true);
    bytes += static_cast<int64_t>(out.tellp());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MshWrite)->Unit(benchmark::kMillisecond);

void BM_MshRead(benchmark::State& state) {
  InBenchFolder folder;
  const std::string name = "torus.msh";
  {
    // The block closes the stream, so all bytes are on disk before the reader opens the file and
    // before its size is taken.
    std::ofstream out(name, std::ios::binary);
    out.imbue(std::locale::classic());
    writeMshBody(out, torusMesh(), "mat", true);
  }
  for (auto _ : state) {
    std::unique_ptr<Mesh> mesh = GenMeshs().loadMesh(name, benchMaterial());
    benchmark::DoNotOptimize(mesh->verts);
  }
  state.SetBytesProcessed(state.iterations() * fileBytes(name));
}
BENCHMARK(BM_MshRead)->Unit(benchmark::kMillisecond);
}  // namespace
