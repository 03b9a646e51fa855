// A deformer run for a fixed number of frames on meshes read from "msh"
// files, then DumpMsh of its target: the positions written are the ones the
// delayer's formula gives by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine3d/objects/Material.h"
#include "support/ScriptFixture.h"

namespace {
class MeshEffectDump : public ScriptFixture {};

// Four vertices on the x axis at 0, 5, 10 and 15 (sectors 0 to 3 of 6 over
// radius 30, whose bounds are 0, 25, 100, 225, 400, 625) and two triangles.
constexpr const char* kRailMsh =
    "< a rail of four vertices >\n"
    "num_verts 4 num_polys 2 num_edges 0\n"
    "verts_list\n"
    "p (0,0,0) uv (0,0) i 0 n (0,0,1)\n"
    "p (5,0,0) uv (0,0) i 0 n (0,0,1)\n"
    "p (10,0,0) uv (0,0) i 0 n (0,0,1)\n"
    "p (15,0,0) uv (0,0) i 0 n (0,0,1)\n"
    "polys_list\n"
    "edges 3 refs 0 1 2 mat_id m n (0,0,1) c (255,255,255)\n"
    "edges 3 refs 1 2 3 mat_id m n (0,0,1) c (255,255,255)\n"
    "edges_list\n"
    "end";

// The "p (...)" part of every vertex line of a written msh file.
std::vector<std::string> positionLines(const std::string& text) {
  std::vector<std::string> positions;
  size_t at = 0;
  while ((at = text.find("\np (", at)) != std::string::npos) {
    const size_t end = text.find(')', at);
    positions.push_back(text.substr(at + 1, end - at));
    at = end;
  }
  return positions;
}
}  // namespace

TEST_F(MeshEffectDump, DelayedSectorsAfterFiveFrames) {
  writeFile("rail.msh", kRailMsh);
  repository().insert(std::make_unique<ResourceObject<Material>>(), "m");
  for (const char* text : {"Mesh source = rail.msh m", "Mesh target = rail.msh m",
                           "Vector3 still = pivot ( 0 , 0 , 0 )",
                           "Vector3 slide = linear [ ( 0 , 0 , 0 ) , ( 4 , 0 , 2 ) , 0.25 ]",
                           "MeshDelayer rubber { mesh = target source = source delay = const 1 "
                           "rotation_mover = still position_mover = slide }"})
    ASSERT_EQ(errorOf([&] { create(text); }), "(no error)") << text;
  Modifier& rubber = repository().aquire<Modifier>("rubber");
  for (int frame = 0; frame < 5; ++frame) rubber.execute(static_cast<float>(frame) * 0.5f);
  // The last frame ran at t = 2: sector k shows the slide at 2 - k, that is
  // (4, 0, 2) * clamp((2 - k) / 4, 0, 1): (2, 0, 1), (1, 0, 0.5), (0, 0, 0), (0, 0, 0).
  ASSERT_EQ(errorOf([&] { repository().execute(script("DumpMsh { mesh = target out_filename = \"out.msh\" }"), 0.0f); }),
            "(no error)");
  EXPECT_EQ(positionLines(readFile("out.msh")),
            (std::vector<std::string>{"p (2,0,1)", "p (6,0,0.5)", "p (10,0,0)", "p (15,0,0)"}));
}
