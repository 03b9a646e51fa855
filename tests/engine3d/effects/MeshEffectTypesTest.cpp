/*
 * Pins the manual text of nine mesh effect types, then checks that playing them costs no heap
 * allocation once each has run its first frame. For the text, one helper prints what the type
 * registry holds for a keyword, another builds the expected layout from a parameter list, and the
 * two strings are compared whole. The allocation test creates movers, map, material and meshes
 * first, because the effect scripts name them, and starts counting only after a warm-up frame.
 */
#include "engine3d/effects/MeshEffectTypes.h"

#include <sstream>

#include "engine3d/effects/MeshEffectFixture.h"
#include "support/HeapAllocationCount.h"

namespace {
class MeshEffectTypesTest : public MeshEffectFixture {
 protected:
  // Looks the keyword up in the repository's type table and lets the registered type write its own
  // documentation into a string. The keyword must be registered, because the iterator that find
  // returns is used directly.
  static std::string manualEntryOf(std::string_view keyword) {
    std::ostringstream out;
    repository().types().find(keyword)->second->document(out);
    return out.str();
  }
};

// Holds plain pointers and copies no text, so the strings need to live only until entry returns.
struct Listed {
  const char* name;
  const char* description;
  const char* defaultLine;
};

// The entry as the manual lays it out: the line, then each parameter in name order.
std::string entry(const std::string& line, std::initializer_list<Listed> parameters) {
  // For SetMeshVerticesIntensity the text starts "Effect: set vertices intensity", then "
  // parameters :", then for the first parameter a blank line, "  - intensity : Mover<int> or
  // constant value" and, four spaces in, "default value = 128, range = [0,255]".
  std::string text = "Effect: " + line + "\n  parameters :\n";
  // Nothing is sorted here: the caller has to list the parameters in name order, or the comparison
  // fails.
  for (const Listed& p : parameters)
    text += std::string("\n  - ") + p.name + " : " + p.description + "\n    " + p.defaultLine + "\n";
  // The extra newline leaves a blank line after the last parameter, or after the heading if the
  // list is empty.
  return text + "\n";
}

// Texts shared by several entries below; rewording one of these changes the expected manual of
// each effect that uses it.
constexpr const char* kMesh = "symbol of a Mesh Resource";
constexpr const char* kDefaultSymbol = "default symbol = default_symbol";
constexpr const char* kFloat = "Mover<float> or constant value";
constexpr const char* kInt = "Mover<int> or constant value";
constexpr const char* kVector = "Mover<Vector3> or constant value";
constexpr const char* kFalse = "default boolean = false";
}  // namespace

// The comparison is exact, so a parameter added, removed, renamed or given another default or
// range fails here until its row is updated. Spelling and spacing count too.
TEST_F(MeshEffectTypesTest, ManualEntries) {
  EXPECT_EQ(manualEntryOf("SetMeshColor"),
            entry("set vertices or polygons color",
                  {{"affect_vertices", "boolean value", kFalse},
                   {"color", kVector, "default value = (0,0,255), range = [(0,0,0),(255,255,255)]"},
                   {"mesh", kMesh, kDefaultSymbol}}));
  EXPECT_EQ(manualEntryOf("SetMeshVerticesIntensity"),
            entry("set vertices intensity",
                  {{"intensity", kInt, "default value = 128, range = [0,255]"}, {"mesh", kMesh, kDefaultSymbol}}));
  EXPECT_EQ(manualEntryOf("MeshTextureScrolling"),
            entry("modify the uv map of the polygons wich use a given Material",
                  {{"material", "symbol of a Material Resource", kDefaultSymbol},
                   {"mesh", kMesh, kDefaultSymbol},
                   {"modify_lightmap_ij", "boolean value", kFalse},
                   {"offset_u", kFloat, "default value = 0, range = [-9999,9999]"},
                   {"offset_v", kFloat, "default value = 0, range = [-9999,9999]"},
                   {"source", kMesh, kDefaultSymbol}}));
  EXPECT_EQ(manualEntryOf("EnvmapMesh"),
            entry("modify the uv texture vertex mapping",
                  {{"mesh", kMesh, kDefaultSymbol},
                   {"modify_lightmap_ij", "boolean value", kFalse},
                   {"rotation", kVector, "default value = (0,0,1), range = [(-9999,-9999,-9999),(9999,9999,9999)]"}}));
  // The map parameter has a default symbol of its own, default_layer_symbol, where the mesh and
  // source parameters use default_symbol.
  EXPECT_EQ(manualEntryOf("MeshDisplacer"),
            entry("displacement mapping",
                  {{"intensity", kFloat, "default value = 1, range = [0,9999]"},
                   {"map", "heigtmap : 128 = neutral displacement", "default symbol = default_layer_symbol"},
                   {"mesh", kMesh, kDefaultSymbol},
                   {"source", kMesh, kDefaultSymbol}}));
  // Eight step parameters match the upper bound 8 of both nbr_steps and morphing_factor; with
  // single digits, name order is also number order.
  EXPECT_EQ(manualEntryOf("MeshMorpher"),
            entry("modify a targeted mesh with compatible topology",
                  {{"mesh", kMesh, kDefaultSymbol},
                   {"morphing_factor", "interpolant value between the first and the last mesh",
                    "default value = 0, range = [0,8]"},
                   {"nbr_steps", "number of intermediate meshs forming the animation keyframes",
                    "default value = 1, range = [1,8]"},
                   {"step1", kMesh, kDefaultSymbol},
                   {"step2", kMesh, kDefaultSymbol},
                   {"step3", kMesh, kDefaultSymbol},
                   {"step4", kMesh, kDefaultSymbol},
                   {"step5", kMesh, kDefaultSymbol},
                   {"step6", kMesh, kDefaultSymbol},
                   {"step7", kMesh, kDefaultSymbol},
                   {"step8", kMesh, kDefaultSymbol}}));
  EXPECT_EQ(manualEntryOf("MeshBlobbyfier"),
            entry("modify a targeted mesh",
                  {{"amplitude", kFloat, "default value = 20, range = [-9999,9999]"},
                   {"base", kFloat, "default value = 0, range = [-9999,9999]"},
                   {"frequency", kFloat, "default value = 1, range = [-9999,9999]"},
                   {"mesh", kMesh, kDefaultSymbol},
                   {"source", kMesh, kDefaultSymbol}}));
  EXPECT_EQ(manualEntryOf("MeshSpherifier"),
            entry("modify a targeted mesh",
                  {{"mesh", kMesh, kDefaultSymbol},
                   {"nbr_balls", kInt, "default value = 1, range = [0,9999]"},
                   {"radius_base", kFloat, "default value = 30, range = [0,9999]"},
                   {"radius_variance", kFloat, "default value = 10, range = [0,9999]"},
                   {"source", kMesh, kDefaultSymbol}}));
  // The description of source is joined in a temporary string. Its c_str() stays valid because the
  // temporary lives to the end of the full expression, by which time entry has copied the
  // characters.
  EXPECT_EQ(manualEntryOf("MeshDelayer"),
            entry("a rubber effect whose sectors follow a rotation Mover and a position Mover with a delay",
                  {{"delay", kFloat, "default value = 10, range = [-9999,9999]"},
                   {"mesh", kMesh, kDefaultSymbol},
                   {"nbr_sectors", "initializer : Mover<int> or constant value", "default value = 6, range = [1,9999]"},
                   {"position_mover", "symbol of a Mover<Vector3> Resource", kDefaultSymbol},
                   {"radius", "initializer : Mover<float> or constant value", "default value = 30, range = [0,9999]"},
                   {"rotation_mover", "symbol of a Mover<Vector3> Resource", kDefaultSymbol},
                   {"source", std::string("initializer : ").append(kMesh).c_str(), kDefaultSymbol}}));
}

// All nine effects playing on one mesh: frames after the first allocate nothing.
TEST_F(MeshEffectTypesTest, FramesAllocateNothing) {
  create("Vector3 spin = linear [ ( 0 , 0 , 0 ) , ( 3 , 1 , 2 ) , 0.1 ]");
  create("Vector3 slide = linear [ ( 0 , 0 , 0 ) , ( 10 , 0 , 0 ) , 0.5 ]");
  create("Float wave = linear [ 0 , 3 , 0.25 ]");
  // The manual calls 128 the neutral height, so 140 gives MeshDisplacer a displacement to apply.
  layer8("map", 16, 16, {140});
  Material& water = material("water");
  // Forty points in rows of seven: n = 39 has column 4 and row 5, giving (12, 12.5, 0). The last
  // row holds five points, and z cycles through 0, 1, 2 so that the mesh is not flat.
  std::vector<Vector3> positions;
  for (int n = 0; n < 40; ++n)
    positions.push_back({static_cast<float>(n % 7) * 3.0f, static_cast<float>(n / 7) * 2.5f, static_cast<float>(n % 3)});
  // The three meshes share one polygon list and one set of positions, which gives MeshMorpher the
  // compatible topology it asks for between target and steps.
  const std::vector<std::vector<int>> polygons = fan(40);
  mesh("src", positions, polygons, &water);
  mesh("key", positions, polygons, &water);
  Mesh& target = mesh("t", positions, polygons, &water);
  std::vector<Modifier*> effects;
  // Ten instances of nine types: SetMeshColor appears twice, once with its default for
  // affect_vertices and once with it true. They play in this order on the same target.
  for (const char* text :
       {"SetMeshColor a { mesh = t color = spin }", "SetMeshColor b { mesh = t affect_vertices = true }",
        "SetMeshVerticesIntensity c { mesh = t }",
        "MeshTextureScrolling d { mesh = t source = src material = water offset_u = wave }",
        "EnvmapMesh e { mesh = t rotation = spin }", "MeshDisplacer f { mesh = t source = src map = map }",
        "MeshMorpher g { mesh = t nbr_steps = const 3 morphing_factor = wave step1 = src step2 = key step3 = src }",
        "MeshBlobbyfier h { mesh = t source = src base = const 8 }",
        "MeshSpherifier i { mesh = t source = src nbr_balls = const 8 }",
        "MeshDelayer j { mesh = t source = src delay = const 0.1 rotation_mover = spin position_mover = slide }"})
    effects.push_back(&effect(text));
  // The warm-up frame runs before the counter is read, so memory an effect takes on its first
  // execute is not held against it.
  for (Modifier* e : effects) e->execute(0.0f);
  const long before = heapAllocations().load();
  // Times run from 0.37 to 11.1, so the movers are sampled at thirty different moments.
  for (int frame = 1; frame <= 30; ++frame)
    for (Modifier* e : effects) e->execute(static_cast<float>(frame) * 0.37f);
  // The counter is a running total, so the setup's own allocations are subtracted through the
  // value read before the loop.
  EXPECT_EQ(heapAllocations().load() - before, 0);
  // Effects that write no usable numbers could still pass the count, so the shared target is also
  // checked for infinities and NaN.
  EXPECT_TRUE(allFinite(target));
}
