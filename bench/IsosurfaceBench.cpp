// BuildIsosurface's polygonisation with surface tracking (BM_IsosurfaceTracked)
// beside a plain marching-cubes pass over the whole lattice
// (BM_IsosurfaceWholeLattice: every point evaluated, every cell classified,
// the same tables, field and vertex formula), on the same primitives at the
// same times. Rows: 4, 8 and 16 balls and a mix of 6 balls, 2 cubes and 2
// tori, on 32^3 and 64^3 lattices; the cell size makes the lattice cover the
// orbits, the isolevel (1.0) keeps every surface within the capacities.
// Counters: field evaluations and triangles per frame. A tracked frame that
// allocates, or a surface cut at the capacities, fails the row.
#include "bench/BenchRun.h"

#include <memory>

#include "engine3d/isosurfaces/IsosurfaceTypes.h"
#include "tests/support/HeapAllocationCount.h"
#include "tests/support/IsoReference.h"

namespace {
struct Scene {
  int balls, cubes, tori;
  float halfExtent;  // the orbits of the paths used stay within it
};
constexpr Scene kScenes[] = {{4, 0, 0, 11.0f}, {8, 0, 0, 16.5f}, {16, 0, 0, 31.0f}, {6, 2, 2, 21.0f}};
constexpr float kIsolevel = 1.0f;

std::unique_ptr<Isosurface> surfaceFor(const Scene& scene, int grid) {
  auto surface = std::make_unique<Isosurface>(grid, 2.0f * scene.halfExtent / static_cast<float>(grid));
  surface->isolevel = kIsolevel;
  return surface;
}

float frameTime(int64_t frame) { return 0.04f * static_cast<float>(frame % 500); }

// Points whose value the last polygonisation computed.
int64_t evaluatedPoints(const Isosurface& surface) {
  int64_t count = 0;
  for (int p = 0; p < surface.lattice().pointCount; ++p) count += surface.lattice().points[p].stamp == surface.surfaceStamp - 1;
  return count;
}

void BM_IsosurfaceTracked(benchmark::State& state) {
  const Scene& scene = kScenes[state.range(0)];
  auto surface = surfaceFor(scene, static_cast<int>(state.range(1)));
  // The counters come from an untimed pass over the same frames, so the
  // timed loop runs on its own.
  constexpr int64_t kCountedFrames = 100;
  int64_t evaluations = 0, triangles = 0;
  for (int64_t frame = 0; frame < kCountedFrames; ++frame) {
    placeOnOrbits(*surface, scene.balls, scene.cubes, scene.tori, frameTime(frame));
    surface->polygonize();
    evaluations += evaluatedPoints(*surface) * surface->primitiveCount;
    triangles += surface->nbrPolys;
    if (surface->cutAtCapacity()) {
      state.SkipWithError("the surface does not fit the capacities");
      return;
    }
  }
  int64_t frame = 0;
  const long allocationsBefore = heapAllocations().load();
  for (auto _ : state) {
    placeOnOrbits(*surface, scene.balls, scene.cubes, scene.tori, frameTime(frame++));
    surface->polygonize();
  }
  if (heapAllocations().load() != allocationsBefore) state.SkipWithError("a frame allocated");
  state.counters["field_evals_per_frame"] = benchmark::Counter(double(evaluations) / kCountedFrames);
  state.counters["triangles_per_frame"] = benchmark::Counter(double(triangles) / kCountedFrames);
}

void BM_IsosurfaceWholeLattice(benchmark::State& state) {
  const Scene& scene = kScenes[state.range(0)];
  auto surface = surfaceFor(scene, static_cast<int>(state.range(1)));
  FullLatticeMarch march(surface->lattice());
  int64_t frame = 0, evaluations = 0, triangles = 0;
  for (auto _ : state) {
    placeOnOrbits(*surface, scene.balls, scene.cubes, scene.tori, frameTime(frame++));
    evaluations += march.run(*surface);
    triangles += static_cast<int64_t>(march.triangles.size());
  }
  state.counters["field_evals_per_frame"] = benchmark::Counter(double(evaluations) / double(frame ? frame : 1));
  state.counters["triangles_per_frame"] = benchmark::Counter(double(triangles) / double(frame ? frame : 1));
}

void sceneRows(benchmark::internal::Benchmark* b) {
  b->ArgNames({"scene", "grid"});
  for (int grid : {32, 64})
    for (int scene = 0; scene < 4; ++scene) b->Args({scene, grid});
  b->Unit(benchmark::kMicrosecond);
}
}  // namespace

BENCHMARK(BM_IsosurfaceTracked)->Apply(sceneRows);
BENCHMARK(BM_IsosurfaceWholeLattice)->Apply(sceneRows);
