/*
 * Checks the effects that compute a target mesh's vertex positions from other meshes: blending key
 * meshes, wobbling along a direction, and pushing vertices out to sphere surfaces. Most tests go
 * through script text, with sources and target inserted first under the names the script uses,
 * while the sphere placement and the push are also called directly on a MeshSpherifierState.
 * Targets usually start at values such as 9, so a vertex that was not written can be recognised.
 * Results are compared exactly where the arithmetic allows it, and otherwise with a tolerance or
 * as being finite.
 */
#include "engine3d/effects/MeshDeformers.h"

#include <cmath>

#include "engine3d/effects/MeshEffectFixture.h"

namespace {
class MeshDeformersTest : public MeshEffectFixture {};

// Three vertices with one triangle, so the normals are defined.
const std::vector<std::vector<int>> kTriangle = {{0, 1, 2}};
}  // namespace

TEST_F(MeshDeformersTest, MorpherBlendsTheKeyPairOfTheFactor) {
  mesh("k1", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, kTriangle);
  mesh("k2", {{0, 0, 2}, {2, 0, 2}, {0, 2, 2}}, kTriangle);
  mesh("k3", {{0, 0, 4}, {4, 0, 4}, {0, 4, 6}}, kTriangle);
  Mesh& target = mesh("t", {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}}, kTriangle);
  // The whole part of the factor picks the key pair and the fraction is the weight of the second
  // key. For 1.5 that is k2 and k3 at one half: the last vertex blends (0, 2, 2) and (0, 4, 6)
  // into (0, 3, 4).
  struct Case {
    const char* factor;
    std::vector<Vector3> positions;
  } cases[] = {
      {"0", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
      {"0.5", {{0, 0, 1}, {1.5f, 0, 1}, {0, 1.5f, 1}}},
      {"1.5", {{0, 0, 3}, {3, 0, 3}, {0, 3, 4}}},  // midway between step2 and step3
  };
  int caseNo = 0;
  for (const Case& c : cases) {
    // Earlier morphers stay in the repository, so each case gets a name of its own: m1, m2, m3.
    effect("MeshMorpher m" + std::to_string(++caseNo) + " { mesh = t nbr_steps = const 3 morphing_factor = const " +
           c.factor + " step1 = k1 step2 = k2 step3 = k3 }")
        .execute(0.0f);
    EXPECT_EQ(positionsOf(target), c.positions) << c.factor;
  }
  // (A - B) x (A - C) of (0, 0, 3), (3, 0, 3), (0, 3, 4) is (0, -3, 9).
  EXPECT_TRUE(near(target.polys[0].normal, Vector3(0, -3, 9) * (1.0f / std::sqrt(90.0f)))) << "normals recomputed";
}

TEST_F(MeshDeformersTest, MorpherOutsideItsDomainWritesNothing) {
  mesh("k1", {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}}, kTriangle);
  mesh("k2", {{2, 2, 2}, {2, 0, 0}, {0, 2, 0}}, kTriangle);
  Mesh& target = mesh("t", {{9, 9, 9}, {0, 0, 0}, {0, 0, 0}}, kTriangle);
  // Not a unit vector, so recomputing the normals would be bound to change it. Its survival shows
  // that the effect leaves before that step as well as before the positions.
  target.polys[0].normal = {7, 7, 7};
  // With n steps the factor must lie in [0, n - 1), upper end excluded. Two steps therefore accept
  // 0.5 but not 1, even though 1 would be exactly the second key.
  for (const char* block : {"nbr_steps = const 1 step1 = k1",  // the domain [0, 0) is empty
                            "nbr_steps = const 2 morphing_factor = const 1 step1 = k1 step2 = k2",
                            "nbr_steps = const 2 morphing_factor = const 8 step1 = k1 step2 = k2"}) {
    effect(std::string("MeshMorpher m { mesh = t ") + block + " }").execute(0.0f);
    // Frees the name m for the next block.
    repository().destroy("m");
    EXPECT_EQ(target.verts[0].position, Vector3(9, 9, 9)) << block;
    EXPECT_EQ(target.polys[0].normal, Vector3(7, 7, 7)) << block;
  }
}

TEST_F(MeshDeformersTest, MorpherReportsAnUnsetStepItReaches) {
  mesh("k1", {{0, 0, 0}});
  mesh("t", {{0, 0, 0}});
  // Three steps are announced and step3 is not set, so its lookup ends at default_symbol and
  // fails.
  EXPECT_EQ(errorOf([&] { effect("MeshMorpher m { mesh = t nbr_steps = const 3 step1 = k1 step2 = k1 }").execute(0.0f); }),
            "Repository::aquire: resource not found : default_symbol");
  // nbr_steps is held to 8 keys.
  std::string block = "MeshMorpher n { mesh = t nbr_steps = const 20 morphing_factor = const 6.5";
  // With eight keys the domain is [0, 7), so 6.5 blends step7 and step8. No further step is set,
  // and the run must finish without looking for one.
  for (int i = 1; i <= 8; ++i) block += " step" + std::to_string(i) + " = k1";
  EXPECT_EQ(errorOf([&] { effect(block + " }").execute(0.0f); }), "(no error)");
}

TEST_F(MeshDeformersTest, MorpherRunsOverTheSmallestCount) {
  // Vertex counts are 4 for k1 and 3 for k2, against targets of 5 and 2. The loop may run to the
  // smallest of the three: 3 for the long target and 2 for the short one.
  mesh("k1", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {4, 4, 4}}, kTriangle);
  mesh("k2", {{0, 0, 2}, {2, 0, 2}, {0, 2, 2}}, kTriangle);
  Mesh& longTarget = mesh("t", {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}, kTriangle);
  // The repeated corner gives the triangle no area, so the cross product for its normal has length
  // zero and cannot be normalised by plain division.
  Mesh& shortTarget = mesh("s", {{9, 9, 9}, {9, 9, 9}}, {{0, 1, 1}});
  for (const char* name : {"t", "s"})
    effect(std::string("MeshMorpher m") + name + " { mesh = " + name +
           " nbr_steps = const 2 morphing_factor = const 0.5 step1 = k1 step2 = k2 }")
        .execute(0.0f);
  EXPECT_EQ(positionsOf(longTarget), (std::vector<Vector3>{{0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {9, 9, 9}, {9, 9, 9}}));
  EXPECT_EQ(positionsOf(shortTarget), (std::vector<Vector3>{{0, 0, 1}, {2, 0, 1}}));
  EXPECT_TRUE(allFinite(shortTarget)) << "a degenerate polygon gets a zero normal";
}

TEST_F(MeshDeformersTest, BlobbyfierWobblesAlongTheDirection) {
  // p = (3, 0, 4), base 5, amplitude 2, frequency 1, t = 1: q = (0.6, 0, 0.8),
  // s1 = sin(sin(1) * 0.6) = 0.483705, s2 = sin(0.5 sin(1) + 0.8) = 0.939352,
  // s3 = sin(s1 s2 0.8) = 0.355543, position (2 s3 + 5) q.
  mesh("src", {{3, 0, 4}, {0, 5, 0}, {-5, 0, 0}}, kTriangle);
  Mesh& target = mesh("t", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, kTriangle);
  Modifier& blob = effect("MeshBlobbyfier b { mesh = t source = src base = const 5 amplitude = const 2 }");
  blob.execute(1.0f);
  EXPECT_TRUE(near(target.verts[0].position, {3.426652f, 0, 4.568869f}));
  // The source vertices all lie at distance 5, equal to base, so q has length 1 and the distance
  // is 2 s3 + 5. A sine stays within -1..1, which bounds it to 3..7 at any time, negative ones
  // included.
  for (float t : {0.0f, 0.7f, 3.0f, 11.5f, -4.0f}) {
    blob.execute(t);
    for (int n = 0; n < 3; ++n) {
      const float distance = std::sqrt(target.verts[n].position.squaredLength());
      EXPECT_GE(distance, 3.0f - 1e-5f) << t;
      EXPECT_LE(distance, 7.0f + 1e-5f) << t;
    }
  }
}

TEST_F(MeshDeformersTest, BlobbyfierWithoutAmplitudeOrBaseKeepsTheSource) {
  const std::vector<Vector3> source = {{3, -1, 4}, {1.5f, 9, -2.25f}, {100, 0, 0.125f}};
  mesh("src", source, kTriangle);
  Mesh& target = mesh("t", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, kTriangle);
  // The first two blocks must return the source exactly. The third divides by a base close to
  // zero, and there the test asks only for finite numbers, not for a particular position.
  for (const char* block : {"base = const 4 amplitude = const 0", "", "base = const 0.0000001 amplitude = const 5"}) {
    effect(std::string("MeshBlobbyfier b { mesh = t source = src ") + block + " }").execute(2.5f);
    repository().destroy("b");
    if (std::string(block).find("0.0000001") == std::string::npos) {
      EXPECT_EQ(positionsOf(target), source) << block;
    }
    EXPECT_TRUE(allFinite(target)) << block;
  }
}

TEST_F(MeshDeformersTest, SpheresFollowTheirPaths) {
  MeshSpherifierState state;
  // The arguments are count, base radius, variance and time. Radius i is base + i * variance,
  // hence 30, 40 and 50; the time moves the centres.
  state.placeSpheres(3, 30.0f, 10.0f, 0.0f);
  ASSERT_EQ(state.count, 3);
  EXPECT_TRUE(near(state.spheres[0].centre, {0, 25.244130f, 27.278923f}));
  EXPECT_TRUE(near(state.spheres[1].centre, {27.278923f, 4.233600f, -22.704075f}));
  EXPECT_EQ(state.spheres[0].radius, 30.0f);
  EXPECT_EQ(state.spheres[1].radius, 40.0f);
  EXPECT_EQ(state.spheres[2].radius, 50.0f);
  state.placeSpheres(4, 12.0f, 0.0f, 3.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(state.spheres[i].radius, 12.0f) << "no variance, equal radii";
  // A count above the capacity of the sphere array is cut to kMaxSpheres rather than written past
  // its end.
  state.placeSpheres(20, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(state.count, MeshSpherifierState::kMaxSpheres);
}

TEST_F(MeshDeformersTest, SpherifierPushesOntoTheDeepestSphere) {
  Mesh& source = mesh("src", {{0, 0.5f, 0}, {-1, 0, 0}, {0, 9, 0}, {3, 0, 0}, {1.5f, 0, 0}});
  Mesh& target = mesh("t", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  MeshSpherifierState state;
  // The state is filled by hand instead of by placeSpheres, which puts the centres on round
  // numbers. The source has to be set before deform, which reads the positions from it.
  state.source = &source;
  state.count = 2;
  state.spheres[0] = {2.0f, {-1, 0, 0}};
  state.spheres[1] = {2.0f, {1, 0, 0}};
  state.deform(target);
  // Vertex 0 is (1, 0.5, 0) from the centre of sphere 0, a length of sqrt(1.25). Multiplying that
  // offset by this factor stretches it to the radius 2.
  const float toSurface = 2.0f / std::sqrt(1.25f);
  // Vertex 0 lies as deep in both: the lower sphere takes it. Vertex 1 is
  // sphere 0's centre and stays; vertex 2 is outside both; vertex 3 is on
  // sphere 1's surface; vertex 4 is deeper in sphere 1.
  EXPECT_TRUE(near(target.verts[0].position, {-1 + toSurface, 0.5f * toSurface, 0}));
  // At the centre the offset has length zero, so there is no direction to push in and the position
  // must come through unchanged.
  EXPECT_EQ(target.verts[1].position, Vector3(-1, 0, 0));
  EXPECT_EQ(target.verts[2].position, Vector3(0, 9, 0));
  EXPECT_EQ(target.verts[3].position, Vector3(3, 0, 0));
  EXPECT_EQ(target.verts[4].position, Vector3(3, 0, 0));
}

TEST_F(MeshDeformersTest, SpherifierThroughTheScript) {
  const std::vector<Vector3> source = {{0, 0, 0}, {5, 25.244130f, 27.278923f}, {500, 0, 0}};
  mesh("src", source, kTriangle);
  Mesh& target = mesh("t", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {7, 7, 7}}, kTriangle);
  effect("MeshSpherifier none { mesh = t source = src nbr_balls = const 0 }").execute(0.0f);
  // Without spheres the effect still writes: the target becomes a copy of the source up to the
  // source's count, and its fourth vertex stays as it was.
  EXPECT_EQ(positionsOf(target), (std::vector<Vector3>{source[0], source[1], source[2], {7, 7, 7}}));
  // One sphere of radius 30 at (0, 25.244, 27.279) at t = 0: vertex 1 lies 5
  // from its centre and moves out to 30; the origin is 37.17 away and stays.
  effect("MeshSpherifier one { mesh = t source = src }").execute(0.0f);
  EXPECT_TRUE(near(target.verts[1].position, {30, 25.244130f, 27.278923f}));
  EXPECT_EQ(target.verts[0].position, Vector3(0, 0, 0));
  EXPECT_EQ(target.verts[3].position, Vector3(7, 7, 7)) << "extra target vertex kept";
  // More balls than the state holds, at a later time and with growing radii. No positions are
  // predicted here; the results only have to be finite.
  effect("MeshSpherifier many { mesh = t source = src nbr_balls = const 20 radius_variance = const 3 }").execute(4.0f);
  EXPECT_TRUE(allFinite(target));
}

// Targets shorter and longer than the source: the shorter takes what it
// holds, the longer keeps its extra vertices.
TEST_F(MeshDeformersTest, WobbleAndSpheresRunOverTheSmallerCount) {
  mesh("src", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, kTriangle);
  for (const char* type : {"MeshBlobbyfier", "MeshSpherifier"}) {
    const std::string name = type;
    // The type name is part of the mesh names because the meshes of both rounds share one
    // repository.
    Mesh& shortTarget = mesh(name + "_s", {{9, 9, 9}, {9, 9, 9}}, {{0, 1, 1}});
    Mesh& longTarget = mesh(name + "_l", {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}, kTriangle);
    // amplitude 0 and base 1, and a sphere too small to reach: the source itself.
    const std::string block = name == "MeshBlobbyfier" ? "base = const 1 amplitude = const 0" : "radius_base = const 0.5";
    for (const char* target : {"_s", "_l"})
      effect(name + " " + name + target + "_fx { mesh = " + name + target + " source = src " + block + " }").execute(0.0f);
    EXPECT_EQ(positionsOf(shortTarget), (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}})) << type;
    EXPECT_EQ(positionsOf(longTarget),
              (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 9, 9}, {9, 9, 9}}))
        << type;
    EXPECT_TRUE(allFinite(shortTarget)) << type;
  }
}
