/*
 * Tests the welding of vertices and the merging of triangles separately, then together as the
 * OptimizeMesh effect. makeMesh builds small meshes from index lists, weldVertices or mergeQuads
 * changes them in place, and corners turns the pointers of the result back into vertex numbers
 * that can be compared. Welding is also checked against a plain search on random meshes. The
 * fixture tests run the effect from a script on a mesh held by the repository, and read the counts
 * from the log; the last ones add the msh and ASE file readers.
 */
#include "tools/OptimizeMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine3d/objects/Material.h"
#include "support/PlainWeld.h"
#include "support/ScriptFixture.h"

namespace {
// A vertex in plain values, in the order of its initializer: position, u and v, normal, intensity.
// What is left out is zero, so two vertices differ only in what a test spells out.
struct V {
  float x, y, z, u = 0, v = 0;
  Vector3 normal = {};
  float i = 0;
};
// A polygon as indices into the vertex list. The default normal is the same for all, so normals do
// not keep a pair apart unless a test sets them.
struct P {
  std::vector<int> corners;
  Material* material = nullptr;
  Vector3 normal = {0, 0, 1};
  uint32_t color = 0;
};

// Turns indices into pointers into the mesh's own vertex array, which must therefore be filled and
// stay in place. Indices are not checked, and a polygon needs at least one corner because the
// first is copied to the end.
std::unique_ptr<Mesh> makeMesh(const std::vector<V>& verts, const std::vector<P>& polys,
                               const std::vector<std::pair<int, int>>& edges = {}) {
  auto mesh = std::make_unique<Mesh>(static_cast<int32_t>(verts.size()), static_cast<int32_t>(polys.size()),
                                     static_cast<int32_t>(edges.size()));
  for (size_t k = 0; k < verts.size(); ++k) {
    MeshVertex& m = mesh->verts[k];
    m.position = {verts[k].x, verts[k].y, verts[k].z};
    m.u = verts[k].u;
    m.v = verts[k].v;
    m.normal = verts[k].normal;
    m.i = verts[k].i;
  }
  for (size_t p = 0; p < polys.size(); ++p) {
    MeshPolygon& m = mesh->polys[p];
    m.count = static_cast<int32_t>(polys[p].corners.size());
    for (int c = 0; c < m.count; ++c) m.vertices[c] = &mesh->verts[polys[p].corners[c]];
    // The slot after the last corner repeats the first, so that a walk over the sides needs no
    // wrap; welding must redirect this slot as well.
    m.vertices[m.count] = m.vertices[0];
    m.material = polys[p].material;
    m.normal = polys[p].normal;
    m.color = polys[p].color;
  }
  for (size_t e = 0; e < edges.size(); ++e) {
    mesh->edges[e].v1 = &mesh->verts[edges[e].first];
    mesh->edges[e].v2 = &mesh->verts[edges[e].second];
  }
  return mesh;
}

// The corners of polygon p as vertex numbers, the repeat slot included.
std::vector<int> corners(const Mesh& mesh, int p) {
  std::vector<int> numbers;
  const MeshPolygon& polygon = mesh.polys[p];
  // The distance from the start of the array is the vertex number. It has meaning only if the
  // polygon points into this same mesh, so a pointer left behind by welding shows up as a wrong
  // number.
  for (int c = 0; c <= polygon.count; ++c) numbers.push_back(static_cast<int>(polygon.vertices[c] - mesh.verts));
  return numbers;
}

// Moves one field at a time, so a weld that ignored y or v, for example, would fail here. The
// bases 5 and -3 repeat the limit away from zero, where floats are coarser and coordinates may be
// negative.
TEST(OptimizeMeshWeld, ToleranceIsInclusiveOfNineTenThousandthsNotEleven) {
  struct Case {
    float base, offset;
    int welded;
  } cases[] = {{0, 0.0009f, 1}, {0, 0.0011f, 2}, {5, 0.0009f, 1}, {5, 0.0011f, 2}, {-3, -0.0009f, 1}};
  for (const Case& c : cases) {
    for (int axis = 0; axis < 5; ++axis) {
      V a{c.base, c.base, c.base, c.base, c.base};
      V b = a;
      // Only the chosen field of b moves; the other four stay equal to those of a.
      float* fields[] = {&b.x, &b.y, &b.z, &b.u, &b.v};
      *fields[axis] += c.offset;
      auto mesh = makeMesh({a, b}, {});
      weldVertices(*mesh);
      EXPECT_EQ(mesh->nbrVerts, c.welded) << c.base << " + " << c.offset << " on field " << axis;
    }
  }
  EXPECT_TRUE(withinTolerance(1.0, 1.001));
  // A NaN on either side is outside the tolerance, so a vertex with such a coordinate cannot be
  // welded to an ordinary one.
  EXPECT_FALSE(withinTolerance(std::nan(""), 0.0));
  EXPECT_FALSE(withinTolerance(0.0, std::nan("")));
}

// Equal positions are not enough: the u values 0.25 and 0.75 differ, and one vertex could not hold
// both.
TEST(OptimizeMeshWeld, TextureSeamStaysTwoVertices) {
  auto mesh = makeMesh({{1, 2, 3, 0.25f, 0.5f}, {1, 2, 3, 0.75f, 0.5f}}, {});
  weldVertices(*mesh);
  EXPECT_EQ(mesh->nbrVerts, 2);
}

// Normal and intensity take no part in the match. Vertex 2 is dropped for vertex 1, and the
// polygon (0,1,2) becomes (0,1,1): welding leaves polygons with repeated corners in the mesh.
TEST(OptimizeMeshWeld, FirstVertexSurvivesWithItsNormalAndIntensity) {
  auto mesh = makeMesh({{9, 9, 9}, {1, 2, 3, 0, 0, {1, 0, 0}, 7}, {1, 2, 3, 0, 0, {0, 1, 0}, 8}},
                       {{{0, 1, 2}}, {{2, 0, 1}}}, {{2, 1}, {0, 2}});
  weldVertices(*mesh);
  ASSERT_EQ(mesh->nbrVerts, 2);
  EXPECT_EQ(mesh->verts[1].normal, Vector3(1, 0, 0));
  EXPECT_EQ(mesh->verts[1].i, 7);
  EXPECT_EQ(corners(*mesh, 0), (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(corners(*mesh, 1), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_EQ(mesh->edges[0].v1, &mesh->verts[1]);
  EXPECT_EQ(mesh->edges[0].v2, &mesh->verts[1]);
  EXPECT_EQ(mesh->edges[1].v2, &mesh->verts[1]);
}

// A corner that names a dropped vertex twice, and an edge with both ends on
// it, follow it in every slot: none is left naming the slot that the next
// kept vertex moves into.
TEST(OptimizeMeshWeld, EveryReferenceFollowsThroughOneTable) {
  // Old vertices 0, 1, 2, 3 become 0, 0, 1, 2. The polygon (1,2,1) thus turns into (0,1,0), and
  // the edge (2,1) into (1,0).
  auto mesh = makeMesh({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{1, 2, 1}}, {{1, 2, 3, 1}}}, {{1, 1}, {2, 1}});
  weldVertices(*mesh);
  ASSERT_EQ(mesh->nbrVerts, 3);
  EXPECT_EQ(corners(*mesh, 0), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(corners(*mesh, 1), (std::vector<int>{0, 1, 2, 0, 0}));
  EXPECT_EQ(mesh->edges[0].v1, &mesh->verts[0]);
  EXPECT_EQ(mesh->edges[0].v2, &mesh->verts[0]);
  EXPECT_EQ(mesh->edges[1].v1, &mesh->verts[1]);
  EXPECT_EQ(mesh->edges[1].v2, &mesh->verts[0]);
}

// A chain a, b, c with a-b and b-c within the tolerance but not a-c: b goes
// to a (the first kept), c stays; the plain search gives the same.
TEST(OptimizeMeshWeld, OnlyKeptVerticesAreMatched) {
  for (auto weld : {&weldVertices, &weldVerticesPlain}) {
    // The fourth vertex lies within the tolerance of both kept ones, 0.0009 from the first and
    // 0.0007 from the third, and must not add another.
    auto mesh = makeMesh({{0, 0, 0}, {0.0008f, 0, 0}, {0.0016f, 0, 0}, {0.0009f, 0, 0}}, {});
    weld(*mesh);
    ASSERT_EQ(mesh->nbrVerts, 2);
    EXPECT_EQ(mesh->verts[1].position.x, 0.0016f);
  }
}

// Both are default-built, so only their addresses tell them apart.
Material kMaterialA, kMaterialB;

// Vertices of a unit square in the x-y plane mapped flat: u = x, v = y.
std::vector<V> square() { return {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}}; }

// The triangles (0,1,2) and (2,1,3) share corners 1 and 2. The free corner 3 goes in between them,
// giving 0, 1, 3, 2, and the quad keeps the color of the first triangle; the 7 of the second is
// lost.
TEST(OptimizeMeshMerge, TwoTrianglesSharingASideBecomeOneQuad) {
  auto mesh = makeMesh(square(), {{{0, 1, 2}, &kMaterialA, {0, 0, 1}, 0x123456}, {{2, 1, 3}, &kMaterialA, {0, 0, 1}, 7}});
  mergeQuads(*mesh);
  ASSERT_EQ(mesh->nbrPolys, 1);
  EXPECT_EQ(mesh->polys[0].count, 4);
  EXPECT_EQ(corners(*mesh, 0), (std::vector<int>{0, 1, 3, 2, 0}));
  EXPECT_EQ(mesh->polys[0].material, &kMaterialA);
  EXPECT_EQ(mesh->polys[0].color, 0x123456u);
  EXPECT_EQ(mesh->polys[0].normal, Vector3(0, 0, 1));
}

// Each case changes one condition of the merge. The rows that expect 1 are the counterparts that
// do merge, such as normals 0.0009 apart. In "not neighbours" the first and third triangles would
// fit, but another polygon stands between them, and only polygons next to each other in the list
// are paired.
TEST(OptimizeMeshMerge, PairsThatStayApart) {
  std::vector<V> flat = square();
  // The square lies in the x-z plane at y = 2. It is flat and its mapping is regular, yet the pair
  // is left alone.
  std::vector<V> sameY = {{0, 2, 0, 0, 0}, {1, 2, 0, 1, 0}, {0, 2, 1, 0, 1}, {1, 2, 1, 1, 1}};
  std::vector<V> bent = square();
  bent[3].z = 1;  // the second triangle's z changes along x
  std::vector<V> remapped = square();
  // From corner 2 to corner 3, u now grows by 2 while x grows by 1; in the first triangle it grows
  // by 1, so one quad could not carry both mappings.
  remapped[3].u = 2;
  struct Case {
    const char* what;
    std::vector<V> verts;
    std::vector<P> polys;
    int left;
  } cases[] = {
      {"other Material", flat, {{{0, 1, 2}, &kMaterialA}, {{2, 1, 3}, &kMaterialB}}, 2},
      {"normals 0.0011 apart", flat, {{{0, 1, 2}, &kMaterialA, {0, 0, 1}}, {{2, 1, 3}, &kMaterialA, {0.0011f, 0, 1}}}, 2},
      {"normals 0.0009 apart", flat, {{{0, 1, 2}, &kMaterialA, {0, 0, 1}}, {{2, 1, 3}, &kMaterialA, {0, 0.0009f, 1}}}, 1},
      {"not neighbours", flat, {{{0, 1, 2}, &kMaterialA}, {{0, 1, 3}, &kMaterialB}, {{2, 1, 3}, &kMaterialA}}, 3},
      {"one corner shared", flat, {{{0, 1, 2}, &kMaterialA}, {{2, 3, 0}, &kMaterialA}}, 1},
      {"only one corner shared", flat, {{{0, 1, 2}, &kMaterialA}, {{3, 2, 3}, &kMaterialA}}, 2},
      {"all corners at one y", sameY, {{{0, 1, 2}, &kMaterialA}, {{2, 1, 3}, &kMaterialA}}, 2},
      {"z changes differently", bent, {{{0, 1, 2}, &kMaterialA}, {{2, 1, 3}, &kMaterialA}}, 2},
      {"u changes differently", remapped, {{{0, 1, 2}, &kMaterialA}, {{2, 1, 3}, &kMaterialA}}, 2},
      {"a quad and a triangle", flat, {{{0, 1, 3, 2}, &kMaterialA}, {{2, 1, 3}, &kMaterialA}}, 2},
      {"a triangle naming one vertex twice", flat, {{{0, 1, 1}, &kMaterialA}, {{1, 0, 3}, &kMaterialA}}, 2},
  };
  for (const Case& c : cases) {
    auto mesh = makeMesh(c.verts, c.polys);
    mergeQuads(*mesh);
    EXPECT_EQ(mesh->nbrPolys, c.left) << c.what;
  }
}

// The polygons close up as pairs merge: old 1 and 2 become polygon 1, old 3 and 4 become polygon
// 2. The quad shares corners with its neighbour too, but stays as it is with its color 5.
TEST(OptimizeMeshMerge, QuadsStayAndGreedyPairsFollow) {
  // quad, then four triangles: the first two merge, then the next two.
  std::vector<V> verts = square();
  auto mesh = makeMesh(verts, {{{0, 1, 3, 2}, &kMaterialA, {0, 0, 1}, 5},
                               {{0, 1, 2}, &kMaterialA},
                               {{2, 1, 3}, &kMaterialA},
                               {{0, 1, 2}, &kMaterialB},
                               {{2, 1, 3}, &kMaterialB}});
  mergeQuads(*mesh);
  ASSERT_EQ(mesh->nbrPolys, 3);
  EXPECT_EQ(corners(*mesh, 0), (std::vector<int>{0, 1, 3, 2, 0}));
  EXPECT_EQ(mesh->polys[0].color, 5u);
  EXPECT_EQ(corners(*mesh, 1), (std::vector<int>{0, 1, 3, 2, 0}));
  EXPECT_EQ(mesh->polys[2].material, &kMaterialB);
}

// Random meshes laid on a fine lattice, so that many pairs of vertices stand
// right at the tolerance, with a few texture coordinates: the grid search
// and the plain search give the same vertices, corners and edges.
std::unique_ptr<Mesh> randomMesh(uint32_t seed) {
  // Unsigned arithmetic wraps, so a seed gives the same mesh on each call; the comparison below
  // depends on this. The shift drops the low bits, which repeat quickly in a generator of this
  // kind.
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const int vertices = 50 + static_cast<int>(next() % 400);
  std::vector<V> verts;
  for (int k = 0; k < vertices; ++k) {
    // Nine steps from -4 to 4, with a spacing of 0.0005, 0.001 or 0.0015 depending on the seed.
    // Neighbours therefore fall inside, right at or outside the tolerance.
    auto coordinate = [&] { return static_cast<float>(static_cast<int>(next() % 9) - 4) * 0.0005f * (1 + seed % 3); };
    V v{coordinate(), coordinate(), coordinate(), static_cast<float>(next() % 2) * 0.5f,
        static_cast<float>(next() % 3) * 0.0006f};
    v.i = static_cast<float>(k);
    // NaN and 3e38, close to the largest float, do not fit any integer cell number, yet the grid
    // search has to treat them as the plain search does.
    if (next() % 50 == 0) v.x = std::nanf("");
    if (next() % 60 == 0) v.y = 3e38f;
    verts.push_back(v);
  }
  std::vector<P> polys;
  for (int p = 0; p < vertices; ++p) {
    P polygon{{static_cast<int>(next() % vertices), static_cast<int>(next() % vertices), static_cast<int>(next() % vertices)}};
    if (next() % 4 == 0) polygon.corners.push_back(static_cast<int>(next() % vertices));
    polys.push_back(polygon);
  }
  std::vector<std::pair<int, int>> edges;
  for (int e = 0; e < vertices / 2; ++e)
    edges.emplace_back(static_cast<int>(next() % vertices), static_cast<int>(next() % vertices));
  return makeMesh(verts, polys, edges);
}

TEST(OptimizeMeshWeld, GridSearchEqualsThePlainSearchOnRandomMeshes) {
  // Two equal meshes are built because welding changes them in place.
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    auto grid = randomMesh(seed);
    auto plain = randomMesh(seed);
    weldVertices(*grid);
    weldVerticesPlain(*plain);
    ASSERT_EQ(grid->nbrVerts, plain->nbrVerts) << "seed " << seed;
    // Something must have been welded for each seed, or the comparison would prove little.
    EXPECT_LT(grid->nbrVerts, grid->allocatedVerts) << "seed " << seed;
    for (int k = 0; k < grid->nbrVerts; ++k) {
      const MeshVertex& a = grid->verts[k];
      const MeshVertex& b = plain->verts[k];
      // i numbers the vertices before welding: the same vertex survived.
      ASSERT_EQ(a.i, b.i) << "seed " << seed << " vertex " << k;
      // Compares bytes because a NaN is not equal to itself; u and v are never NaN here, so ==
      // serves for them.
      ASSERT_EQ(std::memcmp(&a.position, &b.position, sizeof a.position), 0) << "seed " << seed;
      ASSERT_TRUE(a.u == b.u && a.v == b.v) << "seed " << seed;
    }
    for (int p = 0; p < grid->nbrPolys; ++p) ASSERT_EQ(corners(*grid, p), corners(*plain, p)) << "seed " << seed;
    for (int e = 0; e < grid->nbrEdges; ++e) {
      // The pointers belong to two different arrays, so each is compared as its distance from its
      // own start.
      ASSERT_EQ(grid->edges[e].v1 - grid->verts, plain->edges[e].v1 - plain->verts) << "seed " << seed;
      ASSERT_EQ(grid->edges[e].v2 - grid->verts, plain->edges[e].v2 - plain->verts) << "seed " << seed;
    }
  }
}

class OptimizeMeshRun : public ScriptFixture {
 protected:
  // The repository takes the mesh over under the name m; a test that needs it again must ask the
  // repository.
  void insertMesh(std::unique_ptr<Mesh> mesh) {
    repository().insert(std::make_unique<ResourceOwner<Mesh>>(std::move(mesh)), "m");
  }
  void optimize(const std::string& settings) {
    repository().execute(script("OptimizeMesh { " + settings + " }"), 0.0f);
  }
};

TEST_F(OptimizeMeshRun, LogsTheCountsBeforeAndAfter) {
  // Two triangles that weld nothing and merge nothing (different Materials).
  insertMesh(makeMesh(square(), {{{0, 1, 2}, &kMaterialA}, {{2, 1, 3}, &kMaterialB}}));
  optimize("mesh = m");
  EXPECT_TRUE(logHasInOrder({"execute resource OptimizeMesh", "optimizer stats :", "before: nbrVerts = 4, nbrPolys = 2",
                             "after: nbrVerts = 4, nbrPolys = 2"}));
}

// Merging depends on welding here: (0,1,2) and (4,5,3) share no corner until 4 becomes 2 and 5
// becomes 1, which makes the second triangle (2,1,3).
TEST_F(OptimizeMeshRun, WeldsThenMerges) {
  // The square's triangles with their own copies of the shared corners.
  std::vector<V> verts = square();
  verts.push_back(verts[2]);
  verts.push_back(verts[1]);
  insertMesh(makeMesh(verts, {{{0, 1, 2}, &kMaterialA}, {{4, 5, 3}, &kMaterialA}}));
  optimize("mesh = m");
  EXPECT_TRUE(logHasInOrder({"before: nbrVerts = 6, nbrPolys = 2", "after: nbrVerts = 4, nbrPolys = 1"}));
  const Mesh& mesh = repository().aquire<Mesh>("m");
  EXPECT_EQ(corners(mesh, 0), (std::vector<int>{0, 1, 3, 2, 0}));
  // The allocated count stays at 6 while nbrVerts drops to 4: the two are different numbers after
  // a weld.
  EXPECT_EQ(mesh.allocatedVerts, 6);
}

TEST_F(OptimizeMeshRun, EmptyMeshLogsItsCounts) {
  insertMesh(std::make_unique<Mesh>(0, 0, 0));
  optimize("mesh = m");
  EXPECT_TRUE(logHasInOrder({"before: nbrVerts = 0, nbrPolys = 0", "after: nbrVerts = 0, nbrPolys = 0"}));
}

// The name is looked up before the first line of the stats is logged.
TEST_F(OptimizeMeshRun, MissingMeshLeavesTheLogWithoutStats) {
  EXPECT_EQ(errorOf([&] { optimize("mesh = none"); }), "Repository::aquire: resource not found : none");
  EXPECT_FALSE(logHas("optimizer stats :"));
}

TEST(OptimizeMeshManual, Entry) {
  std::ostringstream manual;
  documentEffect<OptimizeMesh>(manual);
  EXPECT_EQ(manual.str(),
            "Effect: modify a Mesh by vertex sharing + triangles merging to quadrangles\n"
            "  parameters :\n\n"
            "  - mesh : symbol of a Mesh Resource\n"
            "    default symbol = default_symbol\n\n");
}
}  // namespace

namespace {
// An optimized mesh written by DumpMsh loads back through the msh reader with
// the same counts and corners.
TEST_F(OptimizeMeshRun, DumpedResultLoadsBackWithTheSameCounts) {
  repository().insert(std::make_unique<ResourceObject<Material>>(), "chrome");
  Material& chrome = repository().aquire<Material>("chrome");
  std::vector<V> verts = square();
  verts.push_back(verts[2]);
  verts.push_back(verts[1]);
  verts.push_back({5, 5, 5});
  // Welding maps 4 to 2, 5 to 1 and 6 to 4, leaving 5 of 7 vertices. The first two triangles
  // merge; the third becomes (4,0,1) and stays beside the quad, so the file holds both kinds of
  // polygon.
  insertMesh(makeMesh(verts, {{{0, 1, 2}, &chrome}, {{4, 5, 3}, &chrome}, {{6, 0, 1}, &chrome}}));
  optimize("mesh = m");
  repository().execute(script("DumpMsh { mesh = m out_filename = \"m.msh\" }"), 0.0f);
  create("Mesh back = m.msh chrome");
  const Mesh& mesh = repository().aquire<Mesh>("m");
  const Mesh& back = repository().aquire<Mesh>("back");
  ASSERT_EQ(mesh.nbrVerts, 5);
  ASSERT_EQ(mesh.nbrPolys, 2);
  EXPECT_EQ(back.nbrVerts, mesh.nbrVerts);
  ASSERT_EQ(back.nbrPolys, mesh.nbrPolys);
  for (int p = 0; p < mesh.nbrPolys; ++p) EXPECT_EQ(corners(back, p), corners(mesh, p));
  for (int k = 0; k < mesh.nbrVerts; ++k) EXPECT_EQ(back.verts[k].position, mesh.verts[k].position);
}

// The ASE reader gives every corner its own vertex; welding shares them again.
TEST_F(OptimizeMeshRun, AseMeshWeldsBackToItsCorners) {
  repository().insert(std::make_unique<ResourceObject<Material>>(), "chrome");
  writeFile("quad.ase",
            "*3DSMAX_ASCIIEXPORT\t200\n*GEOMOBJECT {\n\t*NODE_NAME \"quad\"\n\t*MESH {\n"
            "\t\t*MESH_NUMVERTEX 4\n\t\t*MESH_NUMFACES 2\n\t\t*MESH_VERTEX_LIST {\n"
            "\t\t\t*MESH_VERTEX 0 0 0 0\n\t\t\t*MESH_VERTEX 1 1 0 0\n\t\t\t*MESH_VERTEX 2 1 0 1\n"
            "\t\t\t*MESH_VERTEX 3 0 0 1\n\t\t}\n\t\t*MESH_FACE_LIST {\n"
            "\t\t\t*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\n"
            "\t\t\t*MESH_FACE 1: A: 0 B: 2 C: 3 AB: 0 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0\n"
            "\t\t}\n\t}\n}\n");
  create("Mesh m = quad.ase chrome");
  // Two faces of three corners give 6 vertices. The faces (0,1,2) and (0,2,3) share corners 0 and
  // 2, so welding removes two copies and the pair can then merge into one quad.
  ASSERT_EQ(repository().aquire<Mesh>("m").nbrVerts, 6);
  optimize("mesh = m");
  EXPECT_TRUE(logHasInOrder({"before: nbrVerts = 6, nbrPolys = 2", "after: nbrVerts = 4, nbrPolys = 1"}));
}
}  // namespace
