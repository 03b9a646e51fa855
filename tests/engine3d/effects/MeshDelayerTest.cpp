/*
 * Checks an effect that moves a source mesh into a target with a rotation and a displacement,
 * where vertices farther from the origin follow later. Creation sorts the source vertices into
 * distance slots, and execution evaluates the movers once more into the past per slot and writes
 * the moved positions to the target. The source and the movers must therefore exist before the
 * script that names them. The tests look at the slots through rings(), then at the positions for
 * several times, delays and vertex counts, and at what happens with non-finite mover values.
 */
#include "engine3d/effects/MeshDelayer.h"

#include <cmath>

#include "engine3d/effects/MeshEffectFixture.h"

namespace {
// A Vector3 mover that gives `at0` at time 0 and earlier, `later` after.
class FixedMover final : public Mover<Vector3> {
 public:
  FixedMover(Vector3 at0, Vector3 later) : at0_(at0), later_(later) {}
  // Any positive time gives the same value, so a result reveals just whether a vertex was shown
  // the present or a moment at or before 0.
  Vector3 evaluate(float t) override { return t > 0.0f ? later_ : at0_; }
  // Nothing to read, because the tests construct this mover in code.
  void parse(Tokenizer&) override {}

 private:
  Vector3 at0_;
  Vector3 later_;
};

class MeshDelayerTest : public MeshEffectFixture {
 protected:
  // Call this only for a delayer made by a script: rings() is null on a bare instance and is
  // dereferenced here. The cast throws if the name belongs to another kind of modifier.
  const MeshDelayerRings& ringsOf(const std::string& name) {
    return *dynamic_cast<MeshDelayer&>(repository().aquire<Modifier>(name)).rings();
  }
  // No turn, and a displacement of (t, 0, 0) for t in [0, 1].
  void movers() {
    create("Vector3 still = pivot ( 0 , 0 , 0 )");
    create("Vector3 slide = linear [ ( 0 , 0 , 0 ) , ( 1 , 0 , 0 ) , 1 ]");
  }
};
}  // namespace

TEST_F(MeshDelayerTest, VerticesTakeTheNearestSectorBound) {
  // n 6, radius 30: bounds 0, 25, 100, 225, 400, 625, then 999999.
  const std::vector<Vector3> positions = {{0, 0, 0},  {7, 0, 0},    {0, 5, 0},       {0, 0, 12},     {0, 0, 13},
                                          {24.9f, 0, 0}, {2000, 0, 0}, {999.99f, 0, 0}, {NAN, 0, 0}};
  // A sector is 30 / 6 = 5 wide and the bounds are squared distances. 12 gives 144, nearer to 100
  // than to 225, so slot 2; 13 gives 169, nearer to 225, so slot 3. The last slot is 5: 999.99
  // squared is nearest to bound 6 but still gets 5, as do NaN and anything farther out.
  const int slots[] = {0, 1, 1, 2, 3, 5, 5, 5, 5};
  mesh("src", positions);
  mesh("t", positions);
  create("MeshDelayer d { mesh = t source = src }");
  const MeshDelayerRings& rings = ringsOf("d");
  ASSERT_EQ(rings.sectorCount(), 6);
  const float bounds[] = {0, 25, 100, 225, 400, 625, 999999};
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(rings.bound(i), bounds[i]) << i;
  for (size_t v = 0; v < positions.size(); ++v) EXPECT_EQ(rings.slotOf(static_cast<int>(v)), slots[v]) << v;
}

TEST_F(MeshDelayerTest, SectorCountIsHeldToTheRecord) {
  mesh("src", {{0, 0, 0}, {3000, 0, 0}, {29, 0, 0}});
  create("MeshDelayer d { mesh = src source = src nbr_sectors = const 100 }");
  const MeshDelayerRings& rings = ringsOf("d");
  EXPECT_EQ(rings.sectorCount(), MeshDelayerRings::kMaxSectors);
  // The far bound sits at the index equal to the sector count, and the last slot is one below it,
  // as with 6 and 5 for six sectors.
  EXPECT_EQ(rings.bound(31), 999999.0f);
  EXPECT_EQ(rings.slotOf(1), 30);
  // One sector with radius 0 leaves slot 0 as the only choice, whatever the distance.
  create("MeshDelayer one { mesh = src source = src nbr_sectors = const 1 radius = const 0 }");
  for (int v = 0; v < 3; ++v) EXPECT_EQ(ringsOf("one").slotOf(v), 0) << v;
}

TEST_F(MeshDelayerTest, SectorKShowsTheMoversKDelaysEarlier) {
  movers();
  // The distances 0, 5, 10 and 15 have the squares 0, 25, 100 and 225, exactly the first four
  // bounds, so vertex k is in slot k.
  mesh("src", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 0, 0}}, {{0, 1, 2}, {1, 2, 3}});
  Mesh& target = mesh("t", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {8, 8, 8}}, {{0, 1, 2}});
  Modifier& delayer =
      effect("MeshDelayer d { mesh = t source = src delay = const 0.25 rotation_mover = still position_mover = slide }");
  // Slot k evaluates the movers at t - k * 0.25. Vertex 1 is shown t = 0.75 and moves from 5 to
  // 5.75. The fifth target vertex has no source and keeps its 8s.
  delayer.execute(1.0f);
  // Slots 0 to 3 at t = 1, 0.75, 0.5, 0.25.
  EXPECT_EQ(positionsOf(target), (std::vector<Vector3>{{1, 0, 0}, {5.75f, 0, 0}, {10.5f, 0, 0}, {15.25f, 0, 0}, {8, 8, 8}}));
  delayer.execute(0.5f);  // slots 2 and 3 ask for times before 0: the ramp holds 0
  EXPECT_EQ(positionsOf(target), (std::vector<Vector3>{{0.5f, 0, 0}, {5.25f, 0, 0}, {10, 0, 0}, {15, 0, 0}, {8, 8, 8}}));
  EXPECT_TRUE(allFinite(target));
}

TEST_F(MeshDelayerTest, NoDelayMovesRigidly) {
  create("Vector3 quarter = pivot ( 1.5707964 , 0 , 0 )");
  create("Vector3 lift = pivot ( 0 , 0 , 10 )");
  // These vertices fall into slots 0, 1, 4 and 5. With a delay of 0 all slots ask for the same
  // time, so the mesh must turn and rise as one piece.
  mesh("src", {{0, 0, 0}, {7, 0, 0}, {0, 20, 0}, {50, 0, 0}}, {{0, 1, 2}});
  Mesh& target = mesh("t", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
  effect("MeshDelayer d { mesh = t source = src delay = const 0 rotation_mover = quarter position_mover = lift }")
      .execute(3.0f);
  // The x angle turns about z: (x, y, z) goes to (-y, x, z).
  const Vector3 expected[] = {{0, 0, 10}, {0, 7, 10}, {-20, 0, 10}, {0, 50, 10}};
  for (int v = 0; v < 4; ++v) EXPECT_TRUE(near(target.verts[v].position, expected[v])) << v;
  EXPECT_TRUE(near(target.polys[0].normal, {0, 0, 1}));
}

TEST_F(MeshDelayerTest, CountsFollowTheShortestMesh) {
  movers();
  Mesh& source = mesh("src", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  Mesh& shortTarget = mesh("s", {{9, 9, 9}, {9, 9, 9}});
  Mesh& target = mesh("t", {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
  effect("MeshDelayer a { mesh = s source = src rotation_mover = still position_mover = slide }").execute(0.5f);
  EXPECT_EQ(positionsOf(shortTarget), (std::vector<Vector3>{{0.5f, 0, 0}, {1.5f, 0, 0}}));
  Modifier& later = effect("MeshDelayer b { mesh = t source = src rotation_mover = still position_mover = slide }");
  // The slots were computed for four vertices at creation. Execution has to go by the count the
  // source has now, so vertices 2 and 3 of the target keep their 9s.
  source.nbrVerts = 2;  // as OptimizeMesh may leave it
  later.execute(0.5f);
  EXPECT_EQ(positionsOf(target), (std::vector<Vector3>{{0.5f, 0, 0}, {1.5f, 0, 0}, {9, 9, 9}, {9, 9, 9}}));
  source.nbrVerts = 4;
}

TEST_F(MeshDelayerTest, InitializersAndTheHeldSource) {
  movers();
  mesh("src", {{0, 0, 0}});
  create("MeshDelayer d { mesh = src source = src rotation_mover = still position_mover = slide }");
  // Each script gets the next number in its file name and the error text quotes that name, so the
  // first refused change comes from s4.txt.
  int file = 3;  // the scripts so far: two movers and the creation
  // These parameters shape the slots, which are computed at creation, so a later change is
  // refused. The delay is read when executing and may be modified.
  for (const char* name : {"source", "nbr_sectors", "radius"}) {
    const std::string value = std::string(name) == "source" ? "src" : "const 5";
    EXPECT_EQ(errorOf([&] { repository().modify(script(std::string("d { ") + name + " = " + value + " }")); }),
              "line 1 of s" + std::to_string(++file) + ".txt: Modifier::modify: parameter is an initializer :" + name);
  }
  repository().modify(script("d { delay = const 2 }"));
  // The delayer holds its source, so destroying src fails until d is gone. The order of the two
  // calls below matters for that reason.
  EXPECT_NE(errorOf([] { repository().destroy("src"); }), "(no error)");
  repository().destroy("d");
  repository().destroy("src");
}

TEST_F(MeshDelayerTest, CreationNeedsTheSource) {
  // The lambda only creates: the source is needed to compute the slots, so the error comes before
  // any execution.
  EXPECT_EQ(errorOf([&] { create("MeshDelayer d { }"); }), "Repository::aquire: resource not found : default_symbol");
  MeshDelayer manualInstance;
  EXPECT_EQ(manualInstance.rings(), nullptr);
  EXPECT_EQ(errorOf([&] { manualInstance.execute(1.0f); }), "(no error)");
}

TEST_F(MeshDelayerTest, NonFiniteAndHugeMoverValuesAreLimitedLikeEveryMoverValue) {
  // As a mover parameter limits them: NaN gives -9999, the infinities and
  // huge values +-9999. No rotation, delay 1 at t = 1: vertex 0 (slot 0)
  // takes the later value, vertices 1 and 2 (slots 1 and 4) the first.
  const float nan = std::nanf("");
  const float inf = INFINITY;
  repository().insert(std::make_unique<ResourceOwner<Mover<Vector3>>>(std::make_unique<FixedMover>(
                          Vector3{nan, inf, -1e30f}, Vector3{-inf, -1e30f, nan})),
                      "wild");
  repository().insert(std::make_unique<ResourceOwner<Mover<Vector3>>>(
                          std::make_unique<FixedMover>(Vector3{0, 0, 0}, Vector3{0, 0, 0})),
                      "still");
  mesh("src", {{0, 0, 0}, {7, 0, 0}, {0, 20, 0}}, {{0, 1, 2}});
  Mesh& target = mesh("t", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
  effect("MeshDelayer d { mesh = t source = src delay = const 1 rotation_mover = still position_mover = wild }")
      .execute(1.0f);
  // The limit applies to the mover's value, not to the sum with the source position: vertex 2 has
  // y = 20 + 9999 = 10019, and vertex 1 has x = 7 - 9999 = -9992.
  EXPECT_EQ(positionsOf(target),
            (std::vector<Vector3>{{-9999, -9999, -9999}, {-9992, 9999, -9999}, {-9999, 10019, -9999}}));
  effect("MeshDelayer r { mesh = t source = src delay = const 1 rotation_mover = wild position_mover = still }")
      .execute(1.0f);
  EXPECT_TRUE(allFinite(target));
}
