// The script types Isosurface, BuildIsosurface and EnvmapIsosurface.
#include "engine3d/isosurfaces/IsosurfaceTypes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/LayerManager.h"
#include "core/ReferenceManual.h"
#include "engine3d/isosurfaces/IsoPrimitives.h"
#include "engine3d/objects/Material.h"
#include "support/HeapAllocationCount.h"
#include "support/ScriptFixture.h"

namespace {
// Script texts made by create() or script() are numbered s1.txt, s2.txt and so on within a test,
// and errors carry that name. Adding or removing a create() before a checked error therefore
// changes the expected message.
class IsosurfaceTypesTest : public ScriptFixture {
 protected:
  // The base set-up comes first because addMaterial needs its repository. The primitive arrays are
  // shared through isoPrimitiveArrays(), so without the reset a test would see those left by the
  // test before it.
  void SetUp() override {
    ScriptFixture::SetUp();
    resetIsoPrimitivesForTests();
    addMaterial("mat");
  }
  static void addMaterial(const std::string& name) {
    repository().insert(std::make_unique<ResourceObject<Material>>(), name);
  }
  // The repository keeps ownership. aquire throws when the name is absent or belongs to another
  // type, so a wrong name ends the test with an error and never gives a null reference.
  Isosurface& surface(const std::string& name = "blob") { return repository().aquire<Isosurface>(name); }
  Modifier& effect(const std::string& name) { return repository().aquire<Modifier>(name); }

  // No test names this member; its lifetime is what counts. It is built before SetUp runs and
  // destroyed after TearDown.
  ScopedDemoDir dir_;
};

// Expected centres and angles come from this object's orbit(index, time), so the tests pin which
// path each primitive takes at a given time, not the numbers of the path itself.
const IsoOrbit kOrbit;
}  // namespace

TEST_F(IsosurfaceTypesTest, CreateReadsGridAndCellSize) {
  create("Isosurface blob = 32 0.1");
  EXPECT_EQ(repository().find("blob")->typeName(), "Isosurface");
  EXPECT_EQ(surface().lattice().nx, 32);
  EXPECT_EQ(surface().lattice().cellSize, 0.1f);
  // A created Isosurface can't be resized by a later script line. The message says s2.txt because
  // the create above used s1.txt.
  EXPECT_EQ(errorOf([&] { repository().modify(script("blob = 8 1")); }),
            "line 1 of s2.txt: call of modify not alowed on this Resource");
}

TEST_F(IsosurfaceTypesTest, CreateRefusesSizesWithThePosition) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"Isosurface a = 0 1", "grid size out of range (1 to 128) : 0"},
      {"Isosurface a = 100000 0.1", "grid size out of range (1 to 128) : 100000"},
      {"Isosurface a = 129 0.1", "grid size out of range (1 to 128) : 129"},
      {"Isosurface a = 32 -1", "cell size must be above 0 and keep the lattice finite : -1"},
      {"Isosurface a = 32 0", "cell size must be above 0 and keep the lattice finite : 0"},
  };
  // Counts the scripts to predict their file names. A refused create still uses up a number: the
  // five cases take s1 to s5, so the syntax error after the loop is in s6.
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    EXPECT_EQ(errorOf([&] { create(c.text); }),
              "line 1 of s" + std::to_string(n) + ".txt: Isosurface::Isosurface: " + c.message);
    // The constructor throws before the object is registered, so the name stays free and the next
    // case can use "a" again.
    EXPECT_EQ(repository().find("a"), nullptr);
  }
  // Without the '=' the parser stops before the constructor runs, which is why this message has no
  // "Isosurface::Isosurface" part.
  EXPECT_EQ(errorOf([&] { create("Isosurface a 32 1"); }),
            "line 1 of s6.txt: expected token is '=' the token was '32'");
}

TEST_F(IsosurfaceTypesTest, NoPrimitivesGiveAnEmptyMeshAndTheStampAdvances) {
  create("Isosurface blob = 16 0.25");
  create("BuildIsosurface build { isosurface = blob material = mat }");
  effect("build").execute(0.0f);
  EXPECT_EQ(surface().primitiveCount, 0);
  EXPECT_EQ(surface().nbrVerts, 0);
  EXPECT_EQ(surface().nbrPolys, 0);
  // A build that finds no surface still counts as a build: the stamp is 2 after this single
  // execution although the mesh is empty.
  EXPECT_EQ(surface().surfaceStamp, 2u);
  EXPECT_EQ(surface().isolevel, 0.15f);
}

TEST_F(IsosurfaceTypesTest, PrimitivesFollowTheirPaths) {
  create("Isosurface blob = 32 0.25");
  create("BuildIsosurface build { isosurface = blob material = mat isolevel = const 0.3 "
         "nbr_balls = const 3 nbr_cubes = const 2 nbr_torii = const 2 }");
  // The build fills these shared arrays and the surface holds pointers into them, so the addresses
  // can be compared below as well as the values.
  IsoPrimitiveArrays& arrays = isoPrimitiveArrays();
  for (float t : {0.0f, 1.5f, 7.25f}) {
    arrays.balls[0].strength = 99.0f;  // rewritten at every execution
    effect("build").execute(t);
    Isosurface& blob = surface();
    // 3 balls + 2 cubes + 2 tori. The pointer list keeps that order: balls at 0 to 2, cubes at 3
    // and 4, tori at 5 and 6.
    ASSERT_EQ(blob.primitiveCount, 7);
    EXPECT_EQ(blob.isolevel, 0.3f);
    EXPECT_EQ(blob.material, &repository().aquire<Material>("mat"));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(blob.primitives[i], &arrays.balls[i]);
      EXPECT_EQ(arrays.balls[i].strength, 4.0f);
      EXPECT_EQ(arrays.balls[i].centre, kOrbit.orbit(i, t));
    }
    for (int i = 0; i < 2; ++i) {
      const IsoCube& cube = arrays.cubes[i];
      EXPECT_EQ(blob.primitives[3 + i], &cube);
      EXPECT_EQ(cube.strength, 1.0f);
      EXPECT_EQ(cube.centre, arrays.balls[i].centre);  // cube i on ball i's path
      // The angles are themselves a point on a path, at index 3 + i here. Cubes 0 and 1 turn by
      // paths 3 and 4, and tori 0 and 1 by paths 5 and 6.
      EXPECT_EQ(cube.rotation, Matrix3::fromEuler(kOrbit.orbit(3 + i, t)));
      // The transpose of a pure rotation is its inverse, so the two matrices must be rewritten
      // together whenever the angles change.
      EXPECT_EQ(cube.inverseRotation, cube.rotation.transposed());
      const IsoTorus& torus = arrays.tori[i];
      EXPECT_EQ(blob.primitives[5 + i], &torus);
      EXPECT_EQ(torus.strength, 0.5f);
      EXPECT_EQ(torus.centre, kOrbit.orbit(2 + i, t));  // the path nc + i
      EXPECT_EQ(torus.rotation, Matrix3::fromEuler(kOrbit.orbit(5 + i, t)));
      EXPECT_EQ(torus.inverseRotation, torus.rotation.transposed());
      EXPECT_EQ(torus.ring, 9.28f);
      EXPECT_EQ(torus.axial, 16.0f);
      EXPECT_EQ(torus.constant, 11.2896f);
      // Half of ring: 9.28 / 2 = 4.64. The two fields have to change together.
      EXPECT_EQ(torus.halfRing, 4.64f);
    }
    // Without this check the loop below would pass on an empty mesh and prove nothing about the
    // polygons' Material.
    EXPECT_GT(blob.nbrPolys, 0);
    for (int p = 0; p < blob.nbrPolys; ++p) ASSERT_EQ(blob.polys[p].material, blob.material);
  }
}

TEST_F(IsosurfaceTypesTest, CountsAreHeldToTheirRanges) {
  create("Isosurface blob = 8 0.5");
  create("BuildIsosurface build { isosurface = blob material = mat nbr_balls = const 17 nbr_cubes = const 9 "
         "nbr_torii = const -3 }");
  effect("build").execute(0.0f);
  // Counts outside their range are clamped without an error: 17 balls become 16, 9 cubes become 8
  // and -3 tori become 0, which gives 24 primitives.
  EXPECT_EQ(surface().primitiveCount, 16 + 8);
}

TEST_F(IsosurfaceTypesTest, MissingResourcesAreReportedByTheFetch) {
  create("Isosurface blob = 8 0.5");
  // All three effects are created without complaint, as the symbols are looked up only at
  // execution. This one names no isosurface, so it searches for the default name, default_symbol.
  create("BuildIsosurface noSurface { material = mat }");
  create("BuildIsosurface noMaterial { isosurface = blob material = nothing }");
  create("EnvmapIsosurface wrongType { isosurface = mat }");
  EXPECT_EQ(errorOf([&] { effect("noSurface").execute(0.0f); }), "Repository::aquire: resource not found : default_symbol");
  EXPECT_EQ(errorOf([&] { effect("noMaterial").execute(0.0f); }), "Repository::aquire: resource not found : nothing");
  EXPECT_EQ(errorOf([&] { effect("wrongType").execute(0.0f); }),
            "Repository::aquire: type missmatch: mat is of type Material, expected type was Isosurface");
}

// The surface's polygons point to the Material of its last build: it cannot be
// destroyed until a build with another Material lets it go.
TEST_F(IsosurfaceTypesTest, TheMaterialOfTheLastBuildIsHeld) {
  addMaterial("other");
  create("Isosurface blob = 16 0.25");
  create("BuildIsosurface build { isosurface = blob material = mat nbr_balls = const 1 }");
  create("BuildIsosurface rebuild { isosurface = blob material = other nbr_balls = const 1 }");
  effect("build").execute(0.0f);
  // With the effect gone, the surface is the only holder left, so the refusal that follows can
  // come only from the last build.
  repository().destroy("build");  // the effect's own reference goes
  EXPECT_EQ(errorOf([] { repository().destroy("mat"); }),
            "Repository::destroy: can not destroy mat: at least one Parameter currently reference this symbol");
  EXPECT_NE(repository().find("mat"), nullptr);
  // This build moves the surface's hold from mat to other. From here mat can be destroyed, while
  // other stays held even after the rebuild effect is gone.
  effect("rebuild").execute(0.0f);
  EXPECT_EQ(errorOf([] { repository().destroy("mat"); }), "(no error)");
  EXPECT_EQ(repository().find("mat"), nullptr);
  // A destroyed isosurface lets its Material go.
  repository().destroy("rebuild");
  EXPECT_EQ(errorOf([] { repository().destroy("other"); }),
            "Repository::destroy: can not destroy other: at least one Parameter currently reference this symbol");
  repository().destroy("blob");
  EXPECT_EQ(errorOf([] { repository().destroy("other"); }), "(no error)");
}

TEST_F(IsosurfaceTypesTest, EnvmapWritesOnlyTheCurrentVertices) {
  create("Isosurface blob = 32 0.25");
  create("BuildIsosurface build { isosurface = blob material = mat nbr_balls = const 1 isolevel = const 1 }");
  create("EnvmapIsosurface uv { isosurface = blob rotation = const (0, 0, 0) }");
  create("EnvmapIsosurface ij { isosurface = blob rotation = const (0, 0, 0) modify_lightmap_ij = true }");
  Isosurface& blob = surface();
  // -7 marks a vertex as untouched. The mapping turns a normal component from -1..1 into 0..1, so
  // it can't produce this value. The whole allocation is marked, so writes past the current
  // vertices show too.
  for (int v = 0; v < blob.allocatedVerts; ++v) blob.verts[v].u = blob.verts[v].v = blob.verts[v].i = blob.verts[v].j = -7.0f;
  effect("uv").execute(0.0f);  // before the first build: no vertices yet
  for (int v = 0; v < blob.allocatedVerts; ++v) ASSERT_EQ(blob.verts[v].u, -7.0f);

  effect("build").execute(0.0f);
  ASSERT_GT(blob.nbrVerts, 0);
  effect("uv").execute(0.0f);
  for (int v = 0; v < blob.nbrVerts; ++v) {
    const MeshVertex& vertex = blob.verts[v];
    // With a zero rotation the normal is used as it stands: a component of -1 maps to 0, 0 to 0.5
    // and 1 to 1.
    ASSERT_EQ(vertex.u, (vertex.normal.x + 1.0f) * 0.5f);
    ASSERT_EQ(vertex.v, (vertex.normal.y + 1.0f) * 0.5f);
    ASSERT_EQ(vertex.i, -7.0f);
  }
  // The first vertex past the current count must keep its mark, which catches a loop that runs one
  // too far or over the whole allocation.
  EXPECT_EQ(blob.verts[blob.nbrVerts].u, -7.0f);
  effect("ij").execute(0.0f);
  for (int v = 0; v < blob.nbrVerts; ++v) {
    const MeshVertex& vertex = blob.verts[v];
    ASSERT_EQ(vertex.i, (vertex.normal.x + 1.0f) * 0.5f);
    ASSERT_EQ(vertex.j, (vertex.normal.y + 1.0f) * 0.5f);
  }
  EXPECT_EQ(blob.verts[blob.nbrVerts].i, -7.0f);
}

TEST_F(IsosurfaceTypesTest, ExecutionsAllocateNothing) {
  create("Isosurface blob = 32 0.2");
  create("BuildIsosurface build { isosurface = blob material = mat nbr_balls = const 6 nbr_cubes = const 2 "
         "nbr_torii = const 2 isolevel = const 0.4 }");
  create("EnvmapIsosurface uv { isosurface = blob rotation = const (0.3, 0.2, 0.1) }");
  effect("build").execute(0.0f);  // the first execution makes the shared arrays
  effect("uv").execute(0.0f);
  // Read after one execution of each effect, so that one-time allocations stay out of the count.
  // The loop holds no test macros, which could allocate themselves.
  const long before = heapAllocations().load();
  for (int frame = 1; frame <= 20; ++frame) {
    effect("build").execute(0.1f * frame);
    effect("uv").execute(0.1f * frame);
  }
  EXPECT_EQ(heapAllocations().load(), before);
  // Shows that the frames really built a surface; an empty mesh would meet the allocation check
  // for free.
  EXPECT_GT(surface().nbrPolys, 0);
}

TEST_F(IsosurfaceTypesTest, ManualEntries) {
  std::ostringstream out;
  printRepository(out, repository());
  const std::string manual = out.str();
  const std::string isosurface = "  - isosurface : symbol of a Isosurface Resource\n    default symbol = default_symbol\n";
  const std::string range = ", range = [-9999,9999]\n";
  // The first element is wrapped in std::string because a braced list in a range-for needs one
  // common type. The other two are already strings through their concatenations.
  for (const std::string& expected : {
           std::string("\n\nIsosurface -> implicit surface object\nsyntax: (int)grid_size (float)presision\n\n"),
           "\n\nBuildIsosurface -> Effect: create the underlying mesh of an implicit surface\n  parameters :\n"
           "\n  - isolevel : Mover<float> or constant value\n    default value = 0.15" + range + "\n" + isosurface +
               "\n  - material : symbol of a Material Resource\n    default symbol = default_symbol\n"
               "\n  - nbr_balls : Mover<int> or constant value\n    default value = 0, range = [0,16]\n"
               "\n  - nbr_cubes : Mover<int> or constant value\n    default value = 0, range = [0,8]\n"
               "\n  - nbr_torii : Mover<int> or constant value\n    default value = 0, range = [0,8]\n\n\n\n",
           "\n\nEnvmapIsosurface -> Effect: modify the uv texture vertex mapping\n  parameters :\n\n" + isosurface +
               "\n  - modify_lightmap_ij : boolean value\n    default boolean = false\n"
               "\n  - rotation : Mover<Vector3> or constant value\n    default value = (0,0,1), range = "
               "[(-9999,-9999,-9999),(9999,9999,9999)]\n\n\n\n",
       })
    EXPECT_NE(manual.find(expected), std::string::npos) << expected;
}

TEST(IsosurfaceRun, RefusedSizesEndTheRunWithTheirError) {
  for (const char* text : {"= 0 1", "= 100000 0.1", "= 32 -1"}) {
    ScopedDemoDir dir;
    RunResult run = runScript(dir, std::string("create Isosurface blob ") + text + " # refused\nend\n");
    EXPECT_EQ(run.exitStatus, 1) << text;
    // The refused size is cut out of the text, from index 2 up to the next space: "= 100000 0.1"
    // gives "100000" and "= 0 1" gives "0".
    const std::string message = std::string(text) == "= 32 -1"
                                    ? "cell size must be above 0 and keep the lattice finite : -1"
                                    : "grid size out of range (1 to 128) : " + std::string(text).substr(2, std::string(text).find(' ', 2) - 2);
    EXPECT_TRUE(logHasException("line 1 of main.txt: Isosurface::Isosurface: " + message)) << text;
  }
}

TEST_F(IsosurfaceTypesTest, ALatticePastTheMemoryBudgetIsNotMade) {
  // 64 MiB, set before the pools below are made. It is process-wide state, so the last line puts
  // it back to 0 once those pools are gone, or later tests would run under it.
  LayerManager::setMemoryBudgetForTests(uint64_t{64} << 20);
  {
    ScopedLayerManager pools(0, 1, 16);
    // 128 is the largest grid size the range check accepts, so the failure has to come from the
    // allocation.
    const std::string failure = errorOf([&] { create("Isosurface big = 128 0.1"); });
    // Only the start and the fixed middle part of the message are compared, so the test does not
    // depend on the number of bytes asked for.
    EXPECT_EQ(failure.find("line 1 of s1.txt: "), 0u) << failure;
    EXPECT_NE(failure.find("LayerManager::alloc : not enough memory for "), std::string::npos) << failure;
    EXPECT_EQ(repository().find("big"), nullptr);
  }
  LayerManager::setMemoryBudgetForTests(0);
}
