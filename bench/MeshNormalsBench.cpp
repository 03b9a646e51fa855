// The per-frame mesh passes (face normals, vertex normals, environment
// mapping) over spheres of 2k, 20k and 200k triangles, in triangles per
// second, each beside the same pass written with Eigen's fixed-size vectors
// over the same records (when Eigen is installed) and beside memcpy of the
// bytes the pass walks (the polygon array and the vertex array). Every one
// of ours fails when its loop allocates.
#include "bench/BenchRun.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine3d/objects/Mesh.h"
#include "support/HeapAllocationCount.h"
#include "support/MeshBuilder.h"

#if DEMOPLAYER_HAVE_EIGEN
#include <Eigen/Core>
#include <Eigen/Geometry>
#endif

namespace {

// Builds each size once and keeps it for the whole run. The benchmarks share these meshes and
// write into them, so a pass starts from the normals and map coordinates the previous one left.
Mesh& sphere(int triangles) {
  static std::map<int, std::unique_ptr<Mesh>> spheres;
  // operator[] inserts a null pointer for a new size, and the reference lets the next line fill
  // that same entry.
  std::unique_ptr<Mesh>& mesh = spheres[triangles];
  if (!mesh) mesh = makeSphereMesh(triangles, 100.0f);
  return *mesh;
}

// Used by our pass and by the Eigen one, so both turn the normals by the same matrix.
const Matrix3 kTurn = Matrix3::fromEuler({0.3f, 1.1f, -0.4f});

template <class Pass>
void runOurs(benchmark::State& state, Pass pass) {
  // The sphere must be fetched before the counter is read: building it allocates, and that would
  // be charged to the pass.
  Mesh& mesh = sphere(static_cast<int>(state.range(0)));
  const long before = heapAllocations().load();
  for (auto _ : state) {
    pass(mesh);
    benchmark::ClobberMemory();
  }
  const long allocations = heapAllocations().load() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  // The difference covers all iterations together, so a single allocation in any of them fails the
  // row.
  if (allocations != 0) state.SkipWithError("the pass allocated");
  // Polygons are the unit even for passes that walk vertices, which keeps the rows of one size
  // comparable.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * mesh.nbrPolys);
}

void BM_MeshFaceNormals(benchmark::State& state) {
  runOurs(state, [](Mesh& mesh) { mesh.computeFaceNormals(); });
}
void BM_MeshVertexNormals(benchmark::State& state) {
  runOurs(state, [](Mesh& mesh) { mesh.computeVertexNormals(); });
}
void BM_MeshEnvmapUV(benchmark::State& state) {
  runOurs(state, [](Mesh& mesh) { mesh.envmapUV(kTurn); });
}

// The bytes of both arrays copied once: the floor of any pass over them.
void BM_MeshArraysMemcpy(benchmark::State& state) {
  Mesh& mesh = sphere(static_cast<int>(state.range(0)));
  const size_t polygonBytes = sizeof(MeshPolygon) * static_cast<size_t>(mesh.nbrPolys);
  const size_t vertexBytes = sizeof(MeshVertex) * static_cast<size_t>(mesh.nbrVerts);
  // Allocated once, outside the loop, so only the two copies are timed; the vertices go right
  // behind the polygons.
  std::vector<unsigned char> target(polygonBytes + vertexBytes);
  for (auto _ : state) {
    std::memcpy(target.data(), mesh.polys, polygonBytes);
    std::memcpy(target.data() + polygonBytes, mesh.verts, vertexBytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * mesh.nbrPolys);
}

#if DEMOPLAYER_HAVE_EIGEN
using Eigen::Map;
using Eigen::Vector3f;

// A view, not a copy: assigning to it writes the record itself. It reads three floats starting at
// x, so x, y and z must lie next to each other in that order.
Map<Vector3f> eigen(Vector3& v) { return Map<Vector3f>(&v.x); }
Map<const Vector3f> eigen(const Vector3& v) { return Map<const Vector3f>(&v.x); }

void BM_MeshFaceNormalsEigen(benchmark::State& state) {
  Mesh& mesh = sphere(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int p = 0; p < mesh.nbrPolys; ++p) {
      MeshPolygon& polygon = mesh.polys[p];
      const auto a = eigen(polygon.vertices[0]->position);
      // (a - b) x (a - c) equals (b - a) x (c - a). With corners (0,0,0), (1,0,0) and (0,1,0) it
      // gives (0,0,1). Only the first three corners count, whatever polygon.count says.
      const Vector3f n = (a - eigen(polygon.vertices[1]->position)).cross(a - eigen(polygon.vertices[2]->position));
      eigen(polygon.normal) = n.normalized();
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * mesh.nbrPolys);
}

void BM_MeshVertexNormalsEigen(benchmark::State& state) {
  Mesh& mesh = sphere(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The sums below add onto what is stored, so without this the previous iteration's normals
    // would be counted in.
    for (int v = 0; v < mesh.nbrVerts; ++v) eigen(mesh.verts[v].normal).setZero();
    for (int p = 0; p < mesh.nbrPolys; ++p) {
      const MeshPolygon& polygon = mesh.polys[p];
      // Reads the face normals already stored in the polygons and doesn't recompute them. A vertex
      // shared by several polygons collects one term from each, so normalizing has to wait until
      // all polygons are done.
      for (int k = 0; k < polygon.count; ++k) eigen(polygon.vertices[k]->normal) += eigen(polygon.normal);
    }
    for (int v = 0; v < mesh.nbrVerts; ++v) eigen(mesh.verts[v].normal).normalize();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * mesh.nbrPolys);
}

void BM_MeshEnvmapUVEigen(benchmark::State& state) {
  Mesh& mesh = sphere(static_cast<int>(state.range(0)));
  // Views kTurn's floats in place. RowMajor matches the C array; Eigen's default column order
  // would read the transpose.
  const Map<const Eigen::Matrix<float, 3, 3, Eigen::RowMajor>> turn(&kTurn.m[0][0]);
  for (auto _ : state) {
    for (int v = 0; v < mesh.nbrVerts; ++v) {
      MeshVertex& vertex = mesh.verts[v];
      // A row vector times the matrix, so turned.x() is the normal's dot product with the first
      // column.
      const Eigen::RowVector3f turned = eigen(vertex.normal).transpose() * turn;
      // Maps -1..1 onto 0..1: -1 gives 0, 0 gives 0.5 and 1 gives 1. The turned z is not used.
      vertex.u = (turned.x() + 1.0f) * 0.5f;
      vertex.v = (turned.y() + 1.0f) * 0.5f;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * mesh.nbrPolys);
}
#endif

// One list of sizes for every row, so ours, Eigen's and the memcpy floor are measured on the same
// spheres.
void sphereSizes(benchmark::internal::Benchmark* b) { b->Arg(2000)->Arg(20000)->Arg(200000); }

}  // namespace

BENCHMARK(BM_MeshFaceNormals)->Apply(sphereSizes);
BENCHMARK(BM_MeshVertexNormals)->Apply(sphereSizes);
BENCHMARK(BM_MeshEnvmapUV)->Apply(sphereSizes);
BENCHMARK(BM_MeshArraysMemcpy)->Apply(sphereSizes);
#if DEMOPLAYER_HAVE_EIGEN
BENCHMARK(BM_MeshFaceNormalsEigen)->Apply(sphereSizes);
BENCHMARK(BM_MeshVertexNormalsEigen)->Apply(sphereSizes);
BENCHMARK(BM_MeshEnvmapUVEigen)->Apply(sphereSizes);
#endif
