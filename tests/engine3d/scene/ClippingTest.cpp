#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine3d/scene/Clipping.h"

namespace {
constexpr float kNear = 1.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct ClipBench {
  RecordPool<MeshVertex> pool{64, "test pool", "vertex records", "max_verts"};
  std::vector<MeshVertex> corners = std::vector<MeshVertex>(16);

  ClipRing ring(const std::vector<Vector3>& points, int32_t* orCode = nullptr) {
    ClipRing r;
    int32_t bits = 0;
    for (size_t k = 0; k < points.size(); ++k) {
      corners[k] = MeshVertex{};
      corners[k].position = points[k];
      corners[k].u = static_cast<float>(k);
      corners[k].outcode = outcodeOf(points[k], kNear);
      bits |= corners[k].outcode;
      r.corners[k] = &corners[k];
    }
    r.count = static_cast<int32_t>(points.size());
    r.corners[r.count] = r.corners[0];
    if (orCode) *orCode = bits;
    return r;
  }
};

void expectNear(const Vector3& got, const Vector3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}
}  // namespace

TEST(Outcode, OneBitPerPlaneAndPointsOnAPlaneAreInside) {
  struct Case {
    Vector3 p;
    int32_t code;
  } cases[] = {
      {{0, 0, 2}, 0},
      {{0, 3, 2}, kOutsideTop},
      {{0, -3, 2}, kOutsideBottom},
      {{3, 0, 2}, kOutsideRight},
      {{-3, 0, 2}, kOutsideLeft},
      {{0, 0, 0.5f}, kOutsideNear},
      {{2, 2, 2}, 0},
      {{-2, -2, 2}, 0},
      {{0, 0, 1}, 0},
      {{0.5f, -0.5f, 0.25f}, kOutsideRight | kOutsideBottom | kOutsideNear},
      {{1, 1, -0.5f}, kOutsideNear | kOutsideTop | kOutsideRight},
      {{-0.0f, -0.0f, -0.0f}, kOutsideNear},
  };
  for (const Case& c : cases) EXPECT_EQ(outcodeOf(c.p, kNear), c.code) << c.p;
}

TEST(Outcode, SidesFromTheSignBitAndNearOnMinusZero) {
  // With the near plane at 0, z = -0 lies in front of it and z = +0 on it.
  EXPECT_EQ(outcodeOf({0, 0, -0.0f}, 0.0f), kOutsideNear);
  EXPECT_EQ(outcodeOf({0, 0, 0.0f}, 0.0f), 0);
  EXPECT_EQ(outcodeOf({-0.0f, 1, 0.0f}, 0.0f), kOutsideTop);
  EXPECT_EQ(outcodeOf({1, -0.0f, -0.0f}, 0.0f) & (kOutsideLeft | kOutsideRight), kOutsideRight);
}

TEST(Outcode, NotFiniteCoordinatesGetTheirOwnBit) {
  for (Vector3 p : {Vector3{kNaN, 0, 2}, Vector3{0, kNaN, 2}, Vector3{0, 0, kNaN}, Vector3{kInf, 0, 2},
                    Vector3{0, -kInf, 2}, Vector3{0, 0, kInf}})
    EXPECT_TRUE(outcodeOf(p, kNear) & kNotFinite) << p;
  EXPECT_FALSE(outcodeOf({3.0e38f, 0, 3.0e38f}, kNear) & kNotFinite);
}

TEST(ClipAttributesForStyle, ByStyle) {
  struct Case {
    int style;
    bool uv, i, j;
  } cases[] = {{0, true, false, false}, {4, true, false, false}, {5, true, true, true},
               {6, true, true, false},  {7, false, true, false}, {8, true, false, true},
               {9, false, false, false}, {12, false, false, false}};
  for (const Case& c : cases) {
    ClipAttributes got = clipAttributesForStyle(c.style);
    EXPECT_EQ(got.uv, c.uv) << c.style;
    EXPECT_EQ(got.i, c.i) << c.style;
    EXPECT_EQ(got.j, c.j) << c.style;
  }
}

TEST(Intersection, EachPlaneByItsFormula) {
  // a inside at (0, 0, 2); b beyond each plane in turn.
  struct Case {
    int plane;
    Vector3 b;
    Vector3 want;
  } cases[] = {
      {0, {0, 4, 2}, {0, 2, 2}},       // t = (2 - 0) / (4 - 0) = 0.5
      {1, {2, -4, 2}, {1, -2, 2}},     // t = -(2 + 0) / (0 - 4) = 0.5
      {2, {4, 2, 2}, {2, 1, 2}},       // t = (0 - 2) / (0 - 4) = 0.5
      {3, {-6, 0, 2}, {-2, 0, 2}},     // t = -(2 + 0) / (0 - 6) = 1/3
      {4, {1, 0, 0}, {0.5f, 0, 1}},    // t = (1 - 2) / -2 = 0.5
  };
  for (const Case& c : cases) {
    ClipBench bench;
    MeshVertex a, b;
    a.position = {0, 0, 2};
    b.position = c.b;
    a.u = 0; b.u = 6; a.v = 10; b.v = 10; a.i = 1; b.i = 3; a.j = 2; b.j = 2;
    MeshVertex& got = intersection(a, b, c.plane, kNear, {true, true, true}, bench.pool);
    expectNear(got.position, c.want);
    EXPECT_EQ(got.outcode, 0) << "plane " << c.plane;
    EXPECT_EQ(bench.pool.count(), 1);
  }
}

TEST(Intersection, CarriesOnlyTheStyleAttributes) {
  ClipBench bench;
  MeshVertex a, b;
  a.position = {0, 0, 2};
  b.position = {4, 0, 2};
  a.u = 0; b.u = 1; a.v = 2; b.v = 4; a.i = 0; b.i = 100; a.j = 8; b.j = 0;
  MeshVertex& flat = intersection(a, b, 2, kNear, clipAttributesForStyle(10), bench.pool);
  EXPECT_EQ(flat.u, 0.0f);
  EXPECT_EQ(flat.i, 0.0f);
  MeshVertex& gouraud = intersection(a, b, 2, kNear, clipAttributesForStyle(8), bench.pool);
  EXPECT_EQ(gouraud.u, 0.5f);
  EXPECT_EQ(gouraud.v, 3.0f);
  EXPECT_EQ(gouraud.j, 4.0f);
  EXPECT_EQ(gouraud.i, 0.0f);
  MeshVertex& gouraud8 = intersection(a, b, 2, kNear, clipAttributesForStyle(7), bench.pool);
  EXPECT_EQ(gouraud8.i, 50.0f);
  EXPECT_EQ(gouraud8.u, 0.0f);
}

TEST(ClipRing, OneCornerBeyondXEqualsZGivesAQuad) {
  ClipBench bench;
  int32_t orCode = 0;
  ClipRing ring = bench.ring({{0, 0, 2}, {4, 0, 2}, {0, 1, 2}}, &orCode);
  ASSERT_EQ(orCode, kOutsideRight);
  ASSERT_TRUE(clipRing(ring, orCode, kNear, clipAttributesForStyle(1), bench.pool));
  ASSERT_EQ(ring.count, 4);
  expectNear(ring.corners[0]->position, {0, 0, 2});
  expectNear(ring.corners[1]->position, {2, 0, 2});
  expectNear(ring.corners[2]->position, {2, 0.5f, 2});
  expectNear(ring.corners[3]->position, {0, 1, 2});
  EXPECT_EQ(ring.corners[1]->position.x, ring.corners[1]->position.z);
  EXPECT_EQ(ring.corners[2]->position.x, ring.corners[2]->position.z);
  EXPECT_EQ(ring.corners[1]->u, 0.5f);  // corners 0 and 1 carry u = 0 and 1
  EXPECT_EQ(ring.corners[2]->u, 1.5f);  // corners 1 and 2 carry u = 1 and 2
  EXPECT_EQ(ring.corners[4], ring.corners[0]);
  EXPECT_EQ(bench.pool.count(), 2);
}

TEST(ClipRing, NearPlaneFirstThenOnlyTheSidesTheNewOrNames) {
  ClipBench bench;
  // Corner 1 is in front of the near plane and beyond x = z; once the near
  // plane has cut it away the remaining corners are all inside x = z, so the
  // recomputed OR names no side plane and nothing more is clipped.
  int32_t orCode = 0;
  ClipRing ring = bench.ring({{0, 0, 2}, {0.75f, 0, 0.5f}, {0, 1, 2}}, &orCode);
  ASSERT_EQ(orCode, kOutsideNear | kOutsideRight);
  ASSERT_TRUE(clipRing(ring, orCode, kNear, {}, bench.pool));
  ASSERT_EQ(ring.count, 4);
  expectNear(ring.corners[1]->position, {0.5f, 0, 1});
  expectNear(ring.corners[2]->position, {0.5f, 1.0f / 3.0f, 1});
  EXPECT_EQ(bench.pool.count(), 2);
}

TEST(ClipRing, SidePlanesAreNotRecomputedBetweenPasses) {
  ClipBench bench;
  // Corner 1 is beyond both y = z and x = z; the first pass (plane 0) already
  // brings it in, yet plane 2 still runs because the first OR named it: it
  // finds every corner inside and writes no new vertex.
  int32_t orCode = 0;
  ClipRing ring = bench.ring({{0, 0, 2}, {2.5f, 4, 2}, {-1, 1, 2}}, &orCode);
  ASSERT_EQ(orCode, kOutsideTop | kOutsideRight);
  ASSERT_TRUE(clipRing(ring, orCode, kNear, {}, bench.pool));
  EXPECT_EQ(ring.count, 4);
}

TEST(ClipRing, CornersBeyondDifferentPlanesCanVanish) {
  ClipBench bench;
  int32_t orCode = 0;
  // Each corner beyond another side plane, the triangle passing beside the view volume.
  ClipRing ring = bench.ring({{10, 3, 2}, {3, 10, 2}, {10, 10, 2}}, &orCode);
  ASSERT_EQ(orCode, kOutsideTop | kOutsideRight);
  EXPECT_FALSE(clipRing(ring, orCode, kNear, {}, bench.pool));
}

TEST(ClipRing, AQuadCrossingAllFivePlanesKeepsNineCorners) {
  ClipBench bench;
  int32_t orCode = 0;
  ClipRing ring = bench.ring({{3.5f, -1, 3.625f}, {2.5f, 3, 4.875f}, {-3.5f, 2, -0.125f}, {2.5f, -3, 1.875f}}, &orCode);
  ASSERT_EQ(orCode, kOutsideNear | kOutsideTop | kOutsideBottom | kOutsideRight | kOutsideLeft);
  ASSERT_TRUE(clipRing(ring, orCode, kNear, {}, bench.pool));
  ASSERT_EQ(ring.count, 9);
  // The nine corners of the quad's plane z = 1.5 + 0.75 x + 0.5 y cut by the volume.
  std::vector<Vector3> want = {{3.5f, -1, 3.625f},       {2.5f, 3, 4.875f},      {-0.3125f, 2.53125f, 2.53125f},
                               {-1.2f, 1.2f, 1.2f},      {-1, 0.5f, 1},          {-0.125f, -0.8125f, 1},
                               {0.25f, -1.125f, 1.125f}, {2, -2, 2},             {10.0f / 3, -4.0f / 3, 10.0f / 3}};
  for (const Vector3& w : want) {
    bool found = false;
    for (int k = 0; k < ring.count; ++k) {
      Vector3 d = ring.corners[k]->position - w;
      found = found || d.squaredLength() < 1e-8f;
    }
    EXPECT_TRUE(found) << w;
  }
  EXPECT_EQ(ring.corners[9], ring.corners[0]);
}

TEST(ClipRing, ANonConvexRingThatOutgrowsTheSlotsIsDropped) {
  ClipBench bench;
  // A self-crossing ring of 8 corners whose passes would make 16 corners,
  // more than any convex polygon can give: it is dropped, nothing overruns.
  int32_t orCode = 0;
  ClipRing ring = bench.ring({{1.5f, -1, 1.5f}, {1.5f, -2.5f, 0.5f}, {-2.5f, -0.5f, 4}, {-1, 3, 0}, {0, -3, 1},
                              {-1, 3, 1.5f}, {0, 2.5f, 3}, {1, 1.5f, 0}},
                             &orCode);
  EXPECT_FALSE(clipRing(ring, orCode, kNear, {}, bench.pool));
}

TEST(ClipRing, AnOverflowingIntersectionIsDropped) {
  ClipBench bench;
  // Finite corners whose differences overflow: the cut through x = -z has
  // t = 0 and y = y + inf * 0, not a number.
  int32_t orCode = 0;
  ClipRing ring = bench.ring({{3.0e38f, 3.0e38f, 1}, {-3.0e38f, -3.0e38f, 1}, {0, 0, 2}}, &orCode);
  ASSERT_EQ(orCode & kNotFinite, 0);
  EXPECT_FALSE(clipRing(ring, orCode, kNear, {}, bench.pool));

  MeshVertex* a = bench.ring({{3.0e38f, 3.0e38f, 1}}).corners[0];
  MeshVertex b;
  b.position = {-3.0e38f, -3.0e38f, 1};
  b.outcode = outcodeOf(b.position, kNear);
  MeshVertex* pb = &b;
  EXPECT_FALSE(clipSegment(a, pb, a->outcode | b.outcode, kNear, bench.pool));
}

TEST(ClipSegment, OneEndInFrontOfTheNearPlaneMeetsAllFivePlanes) {
  ClipBench bench;
  MeshVertex a, b;
  // b is in front of the near plane only; after the near cut the end lies
  // beyond x = z, which the five-plane walk then clips as well.
  a.position = {0, 0, 2};
  b.position = {3, 0, 0};
  a.outcode = outcodeOf(a.position, kNear);
  b.outcode = outcodeOf(b.position, kNear);
  ASSERT_EQ(a.outcode | b.outcode, kOutsideNear | kOutsideRight);
  MeshVertex* pa = &a;
  MeshVertex* pb = &b;
  // Near: t = 0.5 gives (1.5, 0, 1), beyond x = z; x = z then gives t = 0.4, (1.2, 0, 1.2).
  ASSERT_TRUE(clipSegment(pa, pb, kOutsideNear, kNear, bench.pool));
  EXPECT_EQ(pa, &a);
  expectNear(pb->position, {1.2f, 0, 1.2f});
  EXPECT_EQ(bench.pool.count(), 2);
}

TEST(ClipSegment, BothEndsBeyondOnePlaneIsDropped) {
  ClipBench bench;
  MeshVertex a, b;
  a.position = {0, -5, 2};
  b.position = {1, -6, 3};
  a.outcode = outcodeOf(a.position, kNear);
  b.outcode = outcodeOf(b.position, kNear);
  MeshVertex* pa = &a;
  MeshVertex* pb = &b;
  EXPECT_FALSE(clipSegment(pa, pb, a.outcode | b.outcode, kNear, bench.pool));
  EXPECT_EQ(bench.pool.count(), 0);
}

TEST(ClipSegment, EndsKeepTheirOrder) {
  ClipBench bench;
  MeshVertex a, b;
  a.position = {-6, 0, 2};
  b.position = {0, 0, 2};
  a.outcode = outcodeOf(a.position, kNear);
  b.outcode = outcodeOf(b.position, kNear);
  MeshVertex* pa = &a;
  MeshVertex* pb = &b;
  ASSERT_TRUE(clipSegment(pa, pb, a.outcode | b.outcode, kNear, bench.pool));
  expectNear(pa->position, {-2, 0, 2});
  EXPECT_EQ(pb, &b);
}
