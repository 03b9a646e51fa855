/*
 * Feeds hand-placed polygons, edges and sprites to a Fustrum and checks what its flushes hand to a
 * collector. The volume expected is z >= 1 between the planes x = z, x = -z, y = z and y = -z.
 * Points move to camera space as they are added, into records of one global pool, so several tests
 * read the pool's counts to see work that leaves no output. A frame is begun and an object
 * transform set before geometry is added, and the flushes come last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/Error.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/PolygonCollector.h"
#include "engine3d/scene/Clipping.h"
#include "engine3d/scene/Fustrum.h"
#include "engine3d/scene/FustrumPool.h"
#include "support/HeapAllocationCount.h"
#include "support/TestSupport.h"

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Keeps what the flushes hand over: corner positions and attributes.
class RecordingCollector final : public PolygonCollector {
 public:
  struct Corner {
    Vector3 position;
    float u, v;
    // Kept for its address, which tells a shared vertex from a second copy at the same position.
    const MeshVertex* record;
  };
  struct Polygon {
    Material* material;
    uint32_t color;
    std::vector<Corner> corners;
    bool closed;  // the slot after the last corner repeats corner 0
  };
  std::vector<Polygon> polygons;
  std::vector<std::pair<Vector3, Vector3>> lines;
  int resets = 0;

  void addPolygon(const MeshPolygon& p) override {
    // Compares pointers, not positions, so `closed` asks for the very same record. It reads one
    // slot past the corners: a polygon of 4 needs vertices[4] filled as well.
    Polygon out{p.material, p.color, {}, p.vertices[p.count] == p.vertices[0]};
    for (int k = 0; k < p.count; ++k)
      out.corners.push_back({p.vertices[k]->position, p.vertices[k]->u, p.vertices[k]->v, p.vertices[k]});
    polygons.push_back(out);
  }
  void addLine(const MeshEdge& e) override { lines.emplace_back(e.v1->position, e.v2->position); }
  void reset() override { ++resets; }
};

// Object space is camera space: camera at the origin, identity view and object transform.
class FustrumTest : public ::testing::Test {
 protected:
  // Table-driven tests also call this by hand to give each case an empty pool, so the resets have
  // to come before the pool is set up, although TearDown does them too.
  void SetUp() override {
    resetFustrumPoolForTests();
    resetFrameStampForTests();
    // The capacities are polygons, vertices and edges, in that order.
    initFustrumPool(32, 128, 16);
    fustrum.view = Matrix3::identity();
    fustrum.beginFrame();
    fustrum.setObjectTransform({}, {}, Matrix3::identity());
  }
  void TearDown() override {
    resetFustrumPoolForTests();
    resetFrameStampForTests();
  }

  // A polygon over fresh vertices at `points`.
  MeshPolygon& polygon(const std::vector<Vector3>& points, Material* material = nullptr) {
    MeshPolygon& p = polygons_.emplace_back();
    p.material = material;
    p.color = 0x123456;
    p.count = static_cast<int32_t>(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      MeshVertex& v = vertices_.emplace_back();
      v.position = points[k];
      // u numbers the corners, so an interpolated u shows where an edge was cut: 1.5 is halfway
      // from corner 1 to corner 2.
      v.u = static_cast<float>(k);
      p.vertices[k] = &v;
    }
    // Closes the loop: the side from the last corner back to the first can be read from slots
    // count - 1 and count, like the other sides.
    p.vertices[p.count] = p.vertices[0];
    return p;
  }
  MeshEdge edge(const Vector3& a, const Vector3& b) {
    MeshVertex& va = vertices_.emplace_back();
    va.position = a;
    MeshVertex& vb = vertices_.emplace_back();
    vb.position = b;
    return {&va, &vb};
  }
  // The collector is returned by value, but its record pointers lead to vertices it does not own,
  // so compare them before the pool is reset.
  RecordingCollector flush() {
    RecordingCollector out;
    fustrum.flushPolygons(out);
    fustrum.flushEdges(out);
    return out;
  }

  Fustrum fustrum;
  // Deques, because adding at the end leaves earlier elements where they are. Polygons and edges
  // hold raw pointers to these vertices, and tests keep references to polygons while making more;
  // a vector would move them as it grew.
  std::deque<MeshVertex> vertices_;
  std::deque<MeshPolygon> polygons_;
};

void expectNear(const Vector3& got, const Vector3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}
}  // namespace

TEST_F(FustrumTest, TrianglesByTheirPlaceInTheVolume) {
  struct Case {
    const char* what;
    std::vector<Vector3> corners;
    int polygons;
    int corners_out;
    // Corners take their records before they are tested, so a rejected triangle still costs 3. A
    // cut adds one record for each crossing: 3 corners + 2 crossings = 5. A corner exactly on a
    // plane counts as inside and adds none.
    int poolVertices;
  } cases[] = {
      {"wholly inside", {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}, 1, 3, 3},
      {"wholly in front of the near plane", {{0, 0, 0.5f}, {0.2f, 0, 0.5f}, {0, 0.2f, 0.9f}}, 0, 0, 3},
      {"wholly beyond x = z", {{3, 0, 2}, {4, 0, 2}, {3, 1, 2}}, 0, 0, 3},
      {"one corner beyond x = z", {{0, 0, 2}, {4, 0, 2}, {0, 1, 2}}, 1, 4, 5},
      {"corners exactly on planes", {{2, 0, 2}, {0, 2, 2}, {0, 0, 1}}, 1, 3, 3},
  };
  for (const Case& c : cases) {
    // The pool count is compared per case, so what the case before took must be gone.
    SetUp();
    fustrum.addPolygon(polygon(c.corners));
    RecordingCollector got = flush();
    ASSERT_EQ(static_cast<int>(got.polygons.size()), c.polygons) << c.what;
    if (c.polygons) {
      EXPECT_EQ(static_cast<int>(got.polygons[0].corners.size()), c.corners_out) << c.what;
    }
    EXPECT_EQ(fustrumPool().vertices.count(), c.poolVertices) << c.what;
  }
}

TEST_F(FustrumTest, TheQuadOfOneCornerBeyondXEqualsZ) {
  Material textured;
  textured.style = MaterialStyle::texture32bpp;
  fustrum.addPolygon(polygon({{0, 0, 2}, {4, 0, 2}, {0, 1, 2}}, &textured));
  RecordingCollector got = flush();
  ASSERT_EQ(got.polygons.size(), 1u);
  const auto& corners = got.polygons[0].corners;
  ASSERT_EQ(corners.size(), 4u);
  // The side from (0, 0, 2) to (4, 0, 2) meets x = z at t = 0.5, giving (2, 0, 2) with u = 0.5.
  // The side from (4, 0, 2) to (0, 1, 2) meets it at t = 0.5 too, giving (2, 0.5, 2) with u = 1 +
  // 0.5 = 1.5.
  expectNear(corners[1].position, {2, 0, 2});
  expectNear(corners[2].position, {2, 0.5f, 2});
  // Exact on purpose: a cut corner must have the same float in x and z, not one that rounding
  // leaves slightly outside the plane.
  EXPECT_EQ(corners[1].position.x, corners[1].position.z);
  EXPECT_EQ(corners[2].position.x, corners[2].position.z);
  EXPECT_EQ(corners[1].u, 0.5f);
  EXPECT_EQ(corners[2].u, 1.5f);
  EXPECT_TRUE(got.polygons[0].closed);
  EXPECT_EQ(got.polygons[0].material, &textured);
  EXPECT_EQ(got.polygons[0].color, 0x123456u);
}

TEST_F(FustrumTest, TheObjectTransformPlacesPointsInCameraSpace) {
  // v = (1, 0, 0), pivot (0, 1, 0), M turning x into y, position (1, 2, 3),
  // camera at (0, 0, -5): (v + Q) M = (-1, 1, 0), plus (1, 2, 8).
  fustrum.cameraPosition = {0, 0, -5};
  fustrum.setObjectTransform({1, 2, 3}, {0, 1, 0}, Matrix3::fromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
  // Three equal corners are enough to read one transformed point, since a triangle without area is
  // not dropped.
  fustrum.addPolygon(polygon({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}));
  RecordingCollector got = flush();
  ASSERT_EQ(got.polygons.size(), 1u);
  EXPECT_EQ(got.polygons[0].corners[0].position, (Vector3{0, 3, 8}));
}

TEST_F(FustrumTest, AVertexIsTransformedOncePerObjectTransform) {
  MeshPolygon& first = polygon({{0, 0, 2}, {1, 0, 2}, {0, 1, 2}});
  // A separate polygon with the same vertex pointers: the reuse has to come from the vertices and
  // not from recognising the polygon.
  MeshPolygon second = first;  // the same corners again
  fustrum.addPolygon(first);
  fustrum.addPolygon(second);
  EXPECT_EQ(fustrumPool().vertices.count(), 3);
  fustrum.setObjectTransform({}, {}, Matrix3::identity());
  fustrum.addPolygon(second);
  // The new transform equals the old one, yet all three corners are transformed again: the stamp
  // it steps decides, not a comparison of matrices.
  EXPECT_EQ(fustrumPool().vertices.count(), 6);
  RecordingCollector got = flush();
  ASSERT_EQ(got.polygons.size(), 3u);
  EXPECT_EQ(got.polygons[0].corners[0].record, got.polygons[1].corners[0].record);
  EXPECT_NE(got.polygons[0].corners[0].record, got.polygons[2].corners[0].record);
}

TEST_F(FustrumTest, StampsStepAtFrameStartAndAtEveryObjectTransform) {
  uint32_t before = frameStamp();
  fustrum.beginFrame();
  EXPECT_EQ(frameStamp(), before + 1);
  fustrum.setObjectTransform({}, {}, Matrix3::identity());
  EXPECT_EQ(frameStamp(), before + 2);
  EXPECT_EQ(fustrumPool().vertices.count(), 0);
}

TEST_F(FustrumTest, EdgesByTheirPlaceInTheVolume) {
  struct Case {
    const char* what;
    Vector3 a, b;
    bool kept;
    // The clip keeps the direction of the edge, so wantA is the end on the side of a and wantB the
    // end on the side of b.
    Vector3 wantA, wantB;
  } cases[] = {
      {"inside", {0, 0, 2}, {1, 1, 2}, true, {0, 0, 2}, {1, 1, 2}},
      // Near cut at t = 0.5 gives (1.5, 0, 1), then x = z at t = 0.4 of the new edge: (1.2, 0, 1.2).
      {"one end in front of the near plane", {0, 0, 2}, {3, 0, 0}, true, {0, 0, 2}, {1.2f, 0, 1.2f}},
      {"both ends beyond y = -z", {0, -3, 2}, {1, -5, 3}, false, {}, {}},
      {"ends beyond x = z and x = -z", {-4, 0, 2}, {4, 0, 2}, true, {-2, 0, 2}, {2, 0, 2}},
  };
  for (const Case& c : cases) {
    SetUp();
    fustrum.addEdge(edge(c.a, c.b));
    RecordingCollector got = flush();
    ASSERT_EQ(got.lines.size(), c.kept ? 1u : 0u) << c.what;
    if (!c.kept) continue;
    expectNear(got.lines[0].first, c.wantA);
    expectNear(got.lines[0].second, c.wantB);
  }
}

TEST_F(FustrumTest, SpritesAreSquaresInCameraSpace) {
  Material flare;
  flare.style = MaterialStyle::textureAnysize32bpp;
  fustrum.addSprite({{0, 0, 4}, 0.5f, &flare});
  RecordingCollector got = flush();
  ASSERT_EQ(got.polygons.size(), 1u);
  const auto& p = got.polygons[0];
  EXPECT_EQ(p.material, &flare);
  EXPECT_EQ(p.color, 0u);
  ASSERT_EQ(p.corners.size(), 4u);
  // The radius is half the side: around x = 0 a radius of 0.5 spans -0.5 to 0.5. u falls from 1 to
  // 0 as x grows, while v rises from 0 to 1 with y.
  struct Want {
    Vector3 position;
    float u, v;
  } want[] = {{{-0.5f, -0.5f, 4}, 1, 0}, {{0.5f, -0.5f, 4}, 0, 0}, {{0.5f, 0.5f, 4}, 0, 1}, {{-0.5f, 0.5f, 4}, 1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(p.corners[k].position, want[k].position) << k;
    EXPECT_EQ(p.corners[k].u, want[k].u) << k;
    EXPECT_EQ(p.corners[k].v, want[k].v) << k;
  }
}

TEST_F(FustrumTest, ASpriteInFrontOfTheNearPlaneIsDroppedOneBesideASidePlaneIsClipped) {
  Material flare;
  flare.style = MaterialStyle::textureAnysize32bpp;
  fustrum.addSprite({{0, 0, 0.9f}, 5.0f, &flare});
  // Unlike a polygon, a sprite is rejected before it takes vertex records. Its corners share the
  // centre's z, so 0.9 < 1 settles it however large the radius is.
  EXPECT_EQ(fustrumPool().vertices.count(), 0);
  // Centre just beyond x = z: the quad runs from x = 1.55 to 2.55 and is cut at x = 2.
  fustrum.addSprite({{2.05f, 0, 2}, 0.5f, &flare});
  RecordingCollector got = flush();
  ASSERT_EQ(got.polygons.size(), 1u);
  const auto& corners = got.polygons[0].corners;
  // Two corners lie beyond the plane and two crossings take their place, so the count stays at
  // four.
  ASSERT_EQ(corners.size(), 4u);
  for (const auto& c : corners) EXPECT_LE(c.position.x, c.position.z);
  // Corner A (1.55, -0.5) has u = 1, B (2.55, -0.5) u = 0: the cut at t = 0.45 has u = 0.55.
  expectNear(corners[1].position, {2, -0.5f, 2});
  EXPECT_NEAR(corners[1].u, 0.55f, 1e-5f);
}

TEST_F(FustrumTest, NotFiniteGeometryIsDroppedWhole) {
  // Comparisons with NaN are false, so a plain "is it outside" test would let such a corner
  // through. The finite corners are not kept either: the whole polygon goes.
  fustrum.addPolygon(polygon({{0, 0, 2}, {kNaN, 0, 2}, {0, 1, 2}}));
  fustrum.addPolygon(polygon({{0, 0, 2}, {1, 0, std::numeric_limits<float>::infinity()}, {0, 1, 2}}));
  fustrum.addEdge(edge({0, 0, 2}, {0, kNaN, 2}));
  fustrum.addSprite({{kNaN, 0, 2}, 1.0f, nullptr});
  // The centre is finite here, so the radius has to be checked as well.
  fustrum.addSprite({{0, 0, 2}, kNaN, nullptr});
  RecordingCollector got = flush();
  EXPECT_TRUE(got.polygons.empty());
  EXPECT_TRUE(got.lines.empty());
}

TEST_F(FustrumTest, AQuadCrossingAllFivePlanesComesOutInPiecesOfAtMostEight) {
  fustrum.addPolygon(polygon({{3.5f, -1, 3.625f}, {2.5f, 3, 4.875f}, {-3.5f, 2, -0.125f}, {2.5f, -3, 1.875f}}));
  RecordingCollector got = flush();
  ASSERT_EQ(got.polygons.size(), 2u);
  const auto& first = got.polygons[0].corners;
  const auto& second = got.polygons[1].corners;
  // Each of the five planes adds one corner to the quad: 4 + 5 = 9. The first piece takes corners
  // 0 to 7, and the second is the triangle of corners 0, 7 and 8.
  ASSERT_EQ(first.size(), 8u);
  ASSERT_EQ(second.size(), 3u);
  // The fan shares corner 0, and the second piece takes up at the first's last corner.
  EXPECT_EQ(second[0].record, first[0].record);
  EXPECT_EQ(second[1].record, first[7].record);
  EXPECT_TRUE(got.polygons[0].closed);
  EXPECT_TRUE(got.polygons[1].closed);
  EXPECT_EQ(got.polygons[1].color, 0x123456u);
}

TEST_F(FustrumTest, PeaksAreNotedAtTheFlushesAndAnEmptyFrameLeavesThem) {
  fustrum.addPolygon(polygon({{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}));
  fustrum.addEdge(edge({0, 0, 2}, {0, 1, 2}));
  flush();
  EXPECT_EQ(maxPolys, 1);
  EXPECT_EQ(maxEdges, 1);
  // Three corners of the triangle and two ends of the edge.
  EXPECT_EQ(maxVerts, 5);
  fustrum.beginFrame();
  // Flushing an empty frame must not lower the peaks to zero.
  RecordingCollector got = flush();
  EXPECT_TRUE(got.polygons.empty());
  EXPECT_EQ(maxPolys, 1);
  EXPECT_EQ(maxEdges, 1);
  EXPECT_EQ(maxVerts, 5);
}

TEST_F(FustrumTest, AFrameBeyondThePoolRaisesThePoolError) {
  resetFustrumPoolForTests();
  initFustrumPool(1, 64, 1);
  // The frame begun in SetUp belonged to the pool just dropped, so the frame and the transform are
  // started again on the new one.
  fustrum.beginFrame();
  fustrum.setObjectTransform({}, {}, Matrix3::identity());
  // Takes the one polygon record, so the next polygon must fail although 60 vertex records are
  // left.
  fustrum.addPolygon(polygon({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}));
  EXPECT_EQ(errorOf([&] { fustrum.addPolygon(polygon({{0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3}})); }),
            "Fustrum pool : out of polygon records (max_polys = 1)");
  fustrum.addEdge(edge({0, 0, 2}, {0, 1, 2}));
  EXPECT_EQ(errorOf([&] { fustrum.addEdge(edge({0, 0, 3}, {0, 1, 3})); }),
            "Fustrum pool : out of edge records (max_edges = 1)");

  resetFustrumPoolForTests();
  initFustrumPool(4, 5, 1);
  fustrum.beginFrame();
  fustrum.setObjectTransform({}, {}, Matrix3::identity());
  // Four corners fit; the clip's intersection needs a sixth vertex record.
  EXPECT_EQ(errorOf([&] { fustrum.addPolygon(polygon({{0, 0, 2}, {4, 0, 2}, {0, 1, 2}})); }), "(no error)");
  // The clipped triangle before it used 3 corners + 2 crossings = 5 records, which leaves none for
  // this one.
  EXPECT_EQ(errorOf([&] { fustrum.addPolygon(polygon({{0, 0, 3}, {9, 0, 3}, {0, 1, 3}})); }),
            "Fustrum pool : out of vertex records (max_verts = 5)");
}

TEST_F(FustrumTest, AFrameAllocatesNothing) {
  Material textured;
  textured.style = MaterialStyle::texture32bpp;
  MeshPolygon& p = polygon({{0, 0, 2}, {4, 0, 2}, {0, 1, 0.5f}}, &textured);
  MeshEdge e = edge({-4, 0, 2}, {4, 0, 0.5f});
  // Counts and stores nothing, because the vectors of RecordingCollector would allocate inside the
  // measured frames.
  struct CountingCollector final : PolygonCollector {
    int polygons = 0, lines = 0;
    void addPolygon(const MeshPolygon&) override { ++polygons; }
    void addLine(const MeshEdge&) override { ++lines; }
    void reset() override {}
  } sink;
  // Read after the geometry is built, since growing the fixture's deques allocates too.
  long before = heapAllocations();
  for (int frame = 0; frame < 3; ++frame) {
    fustrum.beginFrame();
    fustrum.setObjectTransform({}, {}, Matrix3::identity());
    fustrum.addPolygon(p);
    fustrum.addEdge(e);
    fustrum.addSprite({{2.05f, 0, 2}, 0.5f, &textured});
    fustrum.flushPolygons(sink);
    fustrum.flushEdges(sink);
  }
  // The difference is taken before the checks, so that whatever they allocate stays out of it.
  long made = heapAllocations() - before;
  EXPECT_EQ(made, 0);
  // Three frames with one clipped triangle and one clipped sprite each; neither is cut into more
  // than one piece.
  EXPECT_EQ(sink.polygons, 6);
  EXPECT_EQ(sink.lines, 3);
}
