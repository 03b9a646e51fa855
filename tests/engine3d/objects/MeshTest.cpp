/*
 * Checks the arrays of a mesh, the memory they are charged for, and the passes that compute face
 * normals, vertex normals and environment-map coordinates. Most tests set up a few vertices by
 * hand, run the passes and compare with values that can be worked out on paper. Face normals have
 * to be computed before vertex normals, because the vertex pass combines the normals stored in the
 * polygons. Two randomised tests run equal meshes through the reference path and the default path
 * and compare bit patterns; the path is a shared setting, so they put it back after each reference
 * run. The last tests check the sphere, quad and cube builders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/Error.h"
#include "engine3d/objects/Mesh.h"
#include "layers/pixels/PixelPath.h"
#include "support/HeapAllocationCount.h"
#include "support/MeshBuilder.h"
#include "support/TestSupport.h"

namespace {
constexpr float kTolerance = 1e-6f;

void expectNear(const Vector3& got, const Vector3& want, float tolerance = kTolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// The first corner is stored again after the last, so side k runs from vertices[k] to vertices[k +
// 1] with no wrap at the end. The count leaves the repeat out: 3 corners fill 4 slots.
void setTriangle(MeshPolygon& polygon, MeshVertex* a, MeshVertex* b, MeshVertex* c) {
  polygon.count = 3;
  polygon.vertices[0] = a;
  polygon.vertices[1] = b;
  polygon.vertices[2] = c;
  polygon.vertices[3] = a;
}

// Returns the message of the error the constructor throws. The fallback text matches no expected
// message, so a constructor that accepts a bad count fails the comparison instead of passing
// unnoticed.
std::string errorOf(int verts, int polys, int edges) {
  try {
    Mesh mesh(verts, polys, edges);
  } catch (const error& e) {
    return e.message;
  }
  return "(no error)";
}
}  // namespace

TEST(Mesh, AllocatesEachArrayWithItsSizeBesideTheCount) {
  Mesh mesh(5, 3, 2);
  EXPECT_EQ(mesh.nbrVerts, 5);
  EXPECT_EQ(mesh.nbrPolys, 3);
  EXPECT_EQ(mesh.nbrEdges, 2);
  EXPECT_EQ(mesh.allocatedVerts, 5);
  EXPECT_EQ(mesh.allocatedPolys, 3);
  EXPECT_EQ(mesh.allocatedEdges, 2);
  ASSERT_NE(mesh.verts, nullptr);
  ASSERT_NE(mesh.polys, nullptr);
  ASSERT_NE(mesh.edges, nullptr);
  // The last element of an array is read here, so records must be cleared right to the end and not
  // just at the front.
  EXPECT_EQ(mesh.verts[4].stamp, 0);
  EXPECT_EQ(mesh.polys[2].count, 0);
}

TEST(Mesh, AnEmptyMeshHasNoArraysAndEveryOperationDoesNothing) {
  Mesh mesh(0, 0, 0);
  EXPECT_EQ(mesh.verts, nullptr);
  EXPECT_EQ(mesh.polys, nullptr);
  EXPECT_EQ(mesh.edges, nullptr);
  // The arrays are null here, so each pass has to be driven by its count; touching even the first
  // element would crash the test.
  mesh.computeFaceNormals();
  mesh.computeVertexNormals();
  mesh.envmapUV(Matrix3::identity());
  mesh.envmapLightmapUV(Matrix3::identity());
}

TEST(Mesh, NegativeCountsRaiseAnError) {
  EXPECT_EQ(errorOf(-1, 0, 0), "Mesh::Mesh: wrong count of vertices : -1");
  EXPECT_EQ(errorOf(0, -2, 0), "Mesh::Mesh: wrong count of polygons : -2");
  EXPECT_EQ(errorOf(3, 1, -3), "Mesh::Mesh: wrong count of edges : -3");
}

TEST(Mesh, RecordsAreCountedInTheMemoryBudget) {
  // The error text below names this sum, which means that the three arrays are asked for as one
  // block and not as three separate requests.
  const uint64_t bytes = 1000 * sizeof(MeshVertex) + 2000 * sizeof(MeshPolygon) + 3000 * sizeof(MeshEdge);
  for (const bool fits : {false, true}) {
    // The budget is either exactly enough or one byte short, so both sides of the limit are
    // tested.
    LayerManager::setMemoryBudgetForTests(65536 + 16 + bytes - (fits ? 0 : 1));  // the pools, then the records
    ScopedLayerManager pools(0, 1, 16);
    try {
      Mesh mesh(1000, 2000, 3000);
      EXPECT_TRUE(fits);
      EXPECT_EQ(layerManager->memoryInUse(), 65536 + 16 + bytes);
    } catch (const error& e) {
      EXPECT_FALSE(fits);
      EXPECT_EQ(e.message, "LayerManager::alloc : not enough memory for " + std::to_string(bytes) + " bytes");
    }
    // The mesh is gone by now in both rounds. Its destructor must have given back the whole block,
    // and the constructor that failed must have left nothing counted.
    EXPECT_EQ(layerManager->memoryInUse(), 65536u + 16u);
  }
  LayerManager::setMemoryBudgetForTests(0);
}

TEST(Mesh, FaceNormalFollowsTheCornerOrder) {
  Mesh mesh(3, 2, 0);
  mesh.verts[0].position = {0, 0, 0};
  mesh.verts[1].position = {1, 0, 0};
  mesh.verts[2].position = {0, 1, 0};
  // The normal is the cross product of the sides leaving the first corner: (1,0,0) x (0,1,0) =
  // (0,0,1). Swapping the last two corners, as in the next polygon, swaps the factors and turns
  // the sign.
  setTriangle(mesh.polys[0], &mesh.verts[0], &mesh.verts[1], &mesh.verts[2]);
  setTriangle(mesh.polys[1], &mesh.verts[0], &mesh.verts[2], &mesh.verts[1]);
  mesh.computeFaceNormals();
  EXPECT_EQ(mesh.polys[0].normal, Vector3(0, 0, 1));
  EXPECT_EQ(mesh.polys[1].normal, Vector3(0, 0, -1));
}

TEST(Mesh, OnlyTheFirstThreeCornersMakeTheNormal) {
  MeshVertex v[4];
  v[0].position = {0, 0, 0};
  v[1].position = {2, 0, 0};
  v[2].position = {2, 2, 0};
  v[3].position = {0, 5, 7};  // off the plane: ignored
  MeshPolygon quad;
  quad.count = 4;
  for (int k = 0; k < 4; ++k) quad.vertices[k] = &v[k];
  quad.vertices[4] = &v[0];
  // Corners 0 to 2 give a cross product of (0,0,4), which is scaled to length 1. Were corner 3 to
  // take part, x and y would not stay 0.
  Mesh::polygonNormal(quad);
  EXPECT_EQ(quad.normal, Vector3(0, 0, 1));
}

TEST(Mesh, ZeroLengthNormalsBecomeZero) {
  // A degenerate triangle (all corners on one line) and a vertex no polygon uses.
  Mesh mesh(4, 1, 0);
  mesh.verts[0].position = {0, 0, 0};
  mesh.verts[1].position = {1, 1, 1};
  mesh.verts[2].position = {2, 2, 2};
  // Starts with a non-zero normal, so finding zero later proves that the vertex pass writes
  // vertices no polygon refers to as well.
  mesh.verts[3].normal = {5, 5, 5};
  setTriangle(mesh.polys[0], &mesh.verts[0], &mesh.verts[1], &mesh.verts[2]);
  mesh.computeFaceNormals();
  mesh.computeVertexNormals();
  EXPECT_EQ(mesh.polys[0].normal, Vector3(0, 0, 0));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh.verts[k].normal, Vector3(0, 0, 0)) << k;
  // A comparison with == takes -0 and +0 as equal, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(mesh.verts[3].normal.x));
}

TEST(Mesh, NormalsOfNonFiniteLengthBecomeZero) {
  const float inf = std::numeric_limits<float>::infinity();
  // The length is infinite here, and infinity divided by infinity would be NaN; a zero vector has
  // to come back instead.
  EXPECT_EQ(unitOrZero({inf, 0, 0}), Vector3(0, 0, 0));
  EXPECT_EQ(unitOrZero({std::nanf(""), 1, 0}), Vector3(0, 0, 0));
  EXPECT_EQ(unitOrZero({0, 0, 2}), Vector3(0, 0, 1));
}

TEST(Mesh, ASharedVertexAveragesTheNormalsOfItsPolygons) {
  // Two triangles sharing vertex 0, one facing +z and one facing +x.
  Mesh mesh(5, 2, 0);
  mesh.verts[0].position = {0, 0, 0};
  mesh.verts[1].position = {1, 0, 0};
  mesh.verts[2].position = {0, 1, 0};
  mesh.verts[3].position = {0, 1, 0};
  mesh.verts[4].position = {0, 0, 1};
  setTriangle(mesh.polys[0], &mesh.verts[0], &mesh.verts[1], &mesh.verts[2]);
  // The sides (0,1,0) and (0,0,1) give (1,0,0), so this triangle faces +x.
  setTriangle(mesh.polys[1], &mesh.verts[0], &mesh.verts[3], &mesh.verts[4]);
  mesh.computeFaceNormals();
  ASSERT_EQ(mesh.polys[1].normal, Vector3(1, 0, 0));
  mesh.computeVertexNormals();
  // The two unit normals add up to (1,0,1) with length 1.41421, and 1 / 1.41421 = 0.70711. The
  // other vertices belong to one polygon each and take over its normal exactly.
  expectNear(mesh.verts[0].normal, {0.70710677f, 0, 0.70710677f});
  EXPECT_EQ(mesh.verts[1].normal, Vector3(0, 0, 1));
  EXPECT_EQ(mesh.verts[4].normal, Vector3(1, 0, 0));
}

TEST(Mesh, EnvironmentMappingTurnsTheNormalOntoTheMap) {
  Mesh mesh(3, 0, 0);
  // The mapping reads only the vertex normals, so a mesh without polygons is enough and the
  // normals are written directly.
  mesh.verts[0].normal = {0, 0, 1};
  mesh.verts[1].normal = {1, 0, 0};
  mesh.verts[2].normal = {0, -1, 0};
  mesh.envmapUV(Matrix3::identity());
  // Each coordinate is 0.5 + 0.5 * the component of the turned normal, which takes -1 .. 1 to 0 ..
  // 1. For (0,-1,0) that is u = 0.5 and v = 0.
  const float want[3][2] = {{0.5f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.0f}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(mesh.verts[k].u, want[k][0]) << k;
    EXPECT_EQ(mesh.verts[k].v, want[k][1]) << k;
    EXPECT_EQ(mesh.verts[k].i, 0.0f) << k;
  }
  // A quarter turn about z takes +x to +y: (0.5, 1) for the second vertex, into i and j.
  mesh.envmapLightmapUV(Matrix3::fromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
  EXPECT_EQ(mesh.verts[1].i, 0.5f);
  EXPECT_EQ(mesh.verts[1].j, 1.0f);
  EXPECT_EQ(mesh.verts[1].u, 1.0f);  // the first map's coordinates stay
}

namespace {
// A float of every kind, mostly in -1 .. 1: infinities, signed zeros, NaN,
// denormals, magnitudes near the largest.
float anyKindOfFloat(std::mt19937& random) {
  // Cases 0 to 4 are the special kinds and the other 11 of 16 draws are plain values. Case 3 draws
  // again to choose a multiple of the smallest denormal, from 0 to 15 times.
  std::uniform_int_distribution<int> pick(0, 15);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  switch (pick(random)) {
    case 0: return std::numeric_limits<float>::infinity();
    case 1: return -0.0f;
    case 2: return std::numeric_limits<float>::quiet_NaN();
    case 3: return std::numeric_limits<float>::denorm_min() * static_cast<float>(pick(random));
    // 3e38 lies just under the largest float, about 3.4e38, so sums and squares of such values
    // overflow to infinity.
    case 4: return unit(random) * 3e38f;
    default: return unit(random);
  }
}

// Floats as their bit patterns, every NaN as one: the formulas fix no NaN's
// sign or payload (where two NaNs meet in a sum, the one kept depends on the
// order the compiler gives the operands).
std::vector<uint32_t> floatBits(std::initializer_list<float> fields) {
  // Comparing words instead of floats tells -0 from +0, and lets a NaN equal a NaN, which == on
  // floats would refuse.
  std::vector<uint32_t> bits;
  for (float field : fields) {
    const float value = std::isnan(field) ? std::numeric_limits<float>::quiet_NaN() : field;
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof value);
    bits.push_back(word);
  }
  return bits;
}
}  // namespace

// The float fields of a vertex as their bit patterns (floatBits).
std::vector<uint32_t> vertexBits(const MeshVertex& vertex) {
  // Position and both pairs of map coordinates are included, so a pass that writes a field it
  // should leave alone is caught too.
  return floatBits({vertex.normal.x, vertex.normal.y, vertex.normal.z, vertex.position.x, vertex.position.y,
                    vertex.position.z, vertex.u, vertex.v, vertex.j, vertex.i});
}

// The two-vertex pass against the plain loop on random normals and matrices
// (every magnitude, signed zeros, infinities, NaN) and every count parity:
// each vertex's bytes equal, the fields the pass does not write untouched.
TEST(Mesh, EnvironmentMappingFastPathMatchesTheReference) {
  // The fixed seed makes each run draw the same numbers, so a failing case number can be
  // reproduced.
  std::mt19937 random(32);
  auto anyFloat = [&random] { return anyKindOfFloat(random); };
  for (int caseNo = 0; caseNo < 200; ++caseNo) {
    // The first ten cases have 0 to 9 vertices. Later ones grow from 80 to 1403 in steps of 7, so
    // odd and even counts alternate and the leftover vertex of a pairwise loop is tested at large
    // sizes as well.
    const int count = caseNo < 10 ? caseNo : 10 + caseNo * 7;
    Matrix3 m;
    for (auto& row : m.m)
      for (float& value : row) value = anyFloat();
    Mesh fast(count, 0, 0), plain(count, 0, 0);
    for (int k = 0; k < count; ++k) {
      MeshVertex& vertex = fast.verts[k];
      vertex.normal = {anyFloat(), anyFloat(), anyFloat()};
      vertex.position = {anyFloat(), anyFloat(), anyFloat()};
      vertex.u = anyFloat(), vertex.v = anyFloat(), vertex.i = anyFloat(), vertex.j = anyFloat();
      plain.verts[k] = vertex;
    }
    // The lightmap pass runs on the meshes the first pass has already changed, so the comparison
    // also shows that u and v survive it.
    for (bool lightmap : {false, true}) {
      setPixelPath(PixelPath::Reference);
      lightmap ? plain.envmapLightmapUV(m) : plain.envmapUV(m);
      // Only the plain mesh may run under the reference path; without this reset both meshes would
      // take the same loop and the test would compare it with itself.
      resetPixelPathForTests();
      lightmap ? fast.envmapLightmapUV(m) : fast.envmapUV(m);
      for (int k = 0; k < count; ++k)
        ASSERT_EQ(vertexBits(fast.verts[k]), vertexBits(plain.verts[k]))
            << "case " << caseNo << " vertex " << k << (lightmap ? " lightmap" : "");
    }
  }
}

// The face-normal pass of the fast paths (which asks for memory ahead)
// against the plain loop, on random meshes: random corner positions (any
// magnitude, signed zeros, infinities, NaN), 3 to 8 corners, counts below
// and above the distance it looks ahead, so both its loops run. Every
// polygon's bytes equal.
TEST(Mesh, FaceNormalsFastPathMatchesTheReference) {
  std::mt19937 random(43);
  auto anyFloat = [&random] { return anyKindOfFloat(random); };
  auto polygonBits = [](const MeshPolygon& polygon) {
    return floatBits({polygon.normal.x, polygon.normal.y, polygon.normal.z});
  };
  for (int caseNo = 0; caseNo < 120; ++caseNo) {
    const int polygons = caseNo < 20 ? caseNo : 20 + caseNo * 5;
    // With only 3 to 19 vertices and corners picked at random, a polygon often names one vertex
    // twice, which brings in zero-length normals.
    const int vertices = 3 + caseNo % 17;
    Mesh fast(vertices, polygons, 0), plain(vertices, polygons, 0);
    for (int k = 0; k < vertices; ++k) {
      fast.verts[k].position = {anyFloat(), anyFloat(), anyFloat()};
      plain.verts[k] = fast.verts[k];
    }
    std::uniform_int_distribution<int> corner(0, vertices - 1), corners(3, kMaxPolygonCorners);
    for (int p = 0; p < polygons; ++p) {
      MeshPolygon& f = fast.polys[p];
      MeshPolygon& r = plain.polys[p];
      f.count = r.count = corners(random);
      for (int k = 0; k < f.count; ++k) {
        const int v = corner(random);
        // Each polygon must point into its own mesh. The index is shared, the address is not.
        f.vertices[k] = &fast.verts[v];
        r.vertices[k] = &plain.verts[v];
      }
      f.vertices[f.count] = f.vertices[0];
      r.vertices[r.count] = r.vertices[0];
      // Both meshes start from the same random normal, so a polygon that only the fast pass
      // skipped would keep it and show up as a difference.
      f.normal = r.normal = {anyFloat(), anyFloat(), anyFloat()};
    }
    setPixelPath(PixelPath::Reference);
    plain.computeFaceNormals();
    resetPixelPathForTests();
    fast.computeFaceNormals();
    for (int p = 0; p < polygons; ++p)
      ASSERT_EQ(polygonBits(fast.polys[p]), polygonBits(plain.polys[p])) << "case " << caseNo << " polygon " << p;
  }
}

TEST(Mesh, FlipReversesTheCornersKeepingTheRepeat) {
  MeshVertex a, b, c, d;
  struct Case {
    int count;
    MeshVertex* corners[5];
    MeshVertex* flipped[5];
  };
  const Case cases[] = {
      {3, {&a, &b, &c, &a}, {&c, &b, &a, &c}},
      {4, {&a, &b, &c, &d, &a}, {&d, &c, &b, &a, &d}},
  };
  for (const Case& test : cases) {
    MeshPolygon polygon;
    polygon.count = test.count;
    // The flip must negate the stored normal along with the corner order, or the two would
    // disagree about the facing side.
    polygon.normal = {0.6f, 0, -0.8f};
    for (int k = 0; k <= test.count; ++k) polygon.vertices[k] = test.corners[k];
    Mesh::flipPolygon(polygon);
    for (int k = 0; k <= test.count; ++k) EXPECT_EQ(polygon.vertices[k], test.flipped[k]) << test.count << ":" << k;
    EXPECT_EQ(polygon.normal, Vector3(-0.6f, 0, 0.8f));
    EXPECT_EQ(polygon.count, test.count);
    // A second flip has to restore the original order, including the repeated corner at the end.
    Mesh::flipPolygon(polygon);
    for (int k = 0; k <= test.count; ++k) EXPECT_EQ(polygon.vertices[k], test.corners[k]) << test.count << ":" << k;
    EXPECT_EQ(polygon.normal, Vector3(0.6f, 0, -0.8f));
  }
}

TEST(Mesh, OperationsAllocateNothing) {
  // The sphere is built before the counter is read, so its own allocations do not count.
  auto sphere = makeSphereMesh(200);
  const long before = heapAllocations();
  sphere->computeFaceNormals();
  sphere->computeVertexNormals();
  sphere->envmapUV(Matrix3::identity());
  sphere->envmapLightmapUV(Matrix3::identity());
  EXPECT_EQ(heapAllocations(), before);
}

TEST(MeshBuilder, SpheresHaveTheAskedTrianglesFacingOutward) {
  for (int triangles : {6, 8, 200, 2000, 2002}) {
    auto sphere = makeSphereMesh(triangles, 2.0f);
    ASSERT_EQ(sphere->nbrPolys, triangles);
    for (int p = 0; p < sphere->nbrPolys; ++p) {
      const MeshPolygon& polygon = sphere->polys[p];
      ASSERT_EQ(polygon.count, 3);
      ASSERT_EQ(polygon.vertices[3], polygon.vertices[0]);
      // The sphere is centred on the origin, so the centre of a triangle also gives the outward
      // direction there, and a positive dot product means that the normal points out.
      const Vector3 centre =
          (polygon.vertices[0]->position + polygon.vertices[1]->position + polygon.vertices[2]->position) *
          (1.0f / 3.0f);
      const Vector3& n = polygon.normal;
      EXPECT_GT(n.x * centre.x + n.y * centre.y + n.z * centre.z, 0.0f) << triangles << " polygon " << p;
    }
    for (int v = 0; v < sphere->nbrVerts; ++v) {
      const MeshVertex& vertex = sphere->verts[v];
      // On a sphere of radius 2 the unit normal is the position divided by 2.
      expectNear(vertex.normal, vertex.position * 0.5f, 1e-6f);
      EXPECT_GE(vertex.u, 0.0f);
      EXPECT_LE(vertex.u, 1.0f);
      EXPECT_GE(vertex.v, 0.0f);
      EXPECT_LE(vertex.v, 1.0f);
    }
  }
}

TEST(MeshBuilder, QuadAndCubeFaceOutwardWithTheirEdges) {
  auto quad = makeQuadMesh(2.0f);
  EXPECT_EQ(quad->polys[0].normal, Vector3(0, 0, 1));
  EXPECT_EQ(quad->verts[2].position, Vector3(2, 2, 0));
  EXPECT_EQ(quad->verts[2].u, 1.0f);
  EXPECT_EQ(quad->nbrEdges, 4);
  auto cube = makeCubeMesh(1.0f);
  ASSERT_EQ(cube->nbrPolys, 6);
  for (int f = 0; f < 6; ++f) {
    const MeshPolygon& face = cube->polys[f];
    EXPECT_EQ(face.normal, face.vertices[0]->normal) << f;
    const Vector3 mid = (face.vertices[0]->position + face.vertices[2]->position) * 0.5f;
    // This holds because the cube reaches from -1 to 1: the middle of two opposite corners of a
    // face lies at distance 1 from the origin, the length of the normal.
    EXPECT_EQ(mid, face.normal) << f;  // the face centre lies along its normal
  }
  ASSERT_EQ(cube->nbrEdges, 12);
  for (int e = 0; e < 12; ++e) {
    const Vector3 d = cube->edges[e].v1->position - cube->edges[e].v2->position;
    // The sides are 2 long, so the squared length is 4; a diagonal across a face would give 8.
    EXPECT_EQ(d.squaredLength(), 4.0f) << e;  // every edge is one side of the cube
  }
}
