// A script written by Ase2script runs: with the object's mesh created under
// its name it reaches its closing wait without an error, with the play
// block's comment markers taken away the captured frames show the object
// moving along its keys, and the README's recipe plays the tools demo's
// scene with the object moving.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {
// A cube of side 20 in front of the camera, its sides white: the msh form.
std::string cubeMsh() {
  std::string text = "num_verts 8 num_polys 6 num_edges 0\nverts_list\n";
  for (int k = 0; k < 8; ++k)
    text += "p (" + std::to_string(k & 1 ? 10 : -10) + "," + std::to_string(k & 2 ? 10 : -10) + "," +
            std::to_string(k & 4 ? 10 : -10) + ") uv (0,0) i 0 n (0,0,0)\n";
  text += "polys_list\n";
  for (const char* refs : {"0 1 3 2", "4 6 7 5", "0 4 5 1", "2 3 7 6", "0 2 6 4", "1 5 7 3"})
    text += std::string("edges 4 refs ") + refs + " mat_id mat0 n (0,0,0) c (255,255,255)\n";
  return text + "edges_list\nend";
}

// The object moves along the file's x (the engine's x) from -40 to 40 over
// ticks 0 to 2 (seconds at the play rate 1); a target camera looks at it from 150 in front, with a helper
// and an omni light beside it.
const std::string kScene =
    "*3DSMAX_ASCIIEXPORT\t200\n"
    "*GEOMOBJECT {\n\t*NODE_NAME \"ship\"\n\t*NODE_TM {\n\t\t*TM_POS -40 0 0\n\t\t*TM_SCALE 1 1 1\n\t}\n"
    "\t*TM_ANIMATION {\n\t\t*CONTROL_POS_TRACK {\n"
    "\t\t\t*CONTROL_POS_SAMPLE 0 -40 0 0\n\t\t\t*CONTROL_POS_SAMPLE 1 0 0 0\n\t\t\t*CONTROL_POS_SAMPLE 2 40 0 0\n"
    "\t\t}\n\t}\n}\n"
    "*HELPEROBJECT {\n\t*NODE_NAME \"Dummy01\"\n\t*HELPER_CLASS \"Dummy\"\n\t*NODE_TM {\n\t\t*TM_POS 0 0 0\n\t\t*TM_SCALE 1 1 1\n\t}\n}\n"
    "*CAMERAOBJECT {\n\t*NODE_NAME \"Camera01\"\n\t*NODE_TM {\n\t\t*TM_POS 0 -150 0\n\t}\n"
    "\t*NODE_TM {\n\t\t*TM_POS 0 0 0\n\t}\n\t*CAMERA_SETTINGS {\n\t\t*TIMEVALUE 0\n\t\t*CAMERA_FOV 0.785398\n\t}\n}\n"
    "*LIGHTOBJECT {\n\t*NODE_NAME \"Omni01\"\n\t*LIGHT_TYPE Omni\n\t*NODE_TM {\n\t\t*TM_POS 10 10 10\n\t}\n}\n";

void writeDemo(const std::string& sceneScript) {
  writeConfig(DemoConfig{.sizex = 64, .sizey = 48, .height = 40, .heightOffset = 4, .slots64k = 16, .screenSlots = 4,
                         .polys = 200, .verts = 600, .edges = 600, .flags = "NOSOUND"});
  writeFile("ship.msh", cubeMsh());
  writeFile("Dummy01.msh", cubeMsh());
  writeFile("scene.ase", kScene);
  writeFile("main.txt",
            "create Material chrome\n"
            "create Layer32bpp glow = size 8 8\n"
            "create Mesh ship = ship.msh chrome\n"
            "create Mesh Dummy01 = Dummy01.msh chrome\n"
            "execute Ase2script { ase_filename = \"scene.ase\" out_filename = \"scene.txt\" }\n"
            "create FillColor32bpp clear { color = const (0,0,0) }\n"
            "play clear 0 1000 0 1 0\n"
            "create Interpreter converted { filename = \"" + sceneScript + "\" }\n"
            "play converted 0 1000 0 1 1\n"
            "wait 1000\n");
}

TEST(GeneratedScenePlay, RunsToItsWait) {
  ScopedDemoDir dir;
  writeDemo("scene.txt");
  RunResult run = runScript(dir, "");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(readFile("logfile.txt").find("exception :"), std::string::npos) << readFile("logfile.txt");
  EXPECT_TRUE(logHasInOrder({"create resource scene_player - type is ScenePlayerPainter32bpp", "message : exit by user (escape key)"}));
}

// A scene file whose script would not load as written, or that holds
// nothing: the run converts it, loads the script and ends, and the log says
// what the conversion changed or found.
TEST(GeneratedScenePlay, ConvertedScriptLoadsAndTheLogSaysWhatHappened) {
  const std::string camera = "*CAMERAOBJECT {\n\t*NODE_NAME \"Camera01\"\n\t*TM_POS 0 -150 0\n\t*TM_POS 0 0 0\n}\n";
  auto object = [](const std::string& name) {
    return "*GEOMOBJECT {\n\t*NODE_NAME \"" + name + "\"\n\t*CONTROL_POS_SAMPLE 0 -40 0 0\n\t*CONTROL_POS_SAMPLE 2 40 0 0\n}\n";
  };
  const std::string header = "*3DSMAX_ASCIIEXPORT\t200\n";
  struct Case {
    std::string file;  // the scene file, written unless it is config.txt or main.txt
    std::string scene;
    std::vector<std::string> meshes;  // under the names the script gives them
    std::vector<std::string> log;
  } cases[] = {
      {"scene.ase", header + object("b") + object("b_instance") + camera, {"b", "b_instance_2"},
       {"Ase2script: repeated name renamed : b_instance -> b_instance_2"}},
      {"x>y.ase", header + object("ship") + camera, {"ship"},
       {"Ase2script: the scene file's name is written in the script's comments as : x_y.ase"}},
      {"a\nb.ase", header + object("ship") + camera, {"ship"},
       {"Ase2script: the scene file's name is written in the script's comments as : a_b.ase"}},
      {"scene.ase", header + object("ship"), {"ship"},
       {"Ase2script: the scene has no camera; the script's camera is named : _"}},
      {"empty.ase", "", {},
       {"Ase2script: the scene holds no object, camera or light : empty.ase",
        "Ase2script: the scene has no camera; the script's camera is named : _"}},
      {"config.txt", "", {}, {"Ase2script: the scene holds no object, camera or light : config.txt"}},
      {"main.txt", "", {}, {"Ase2script: the scene holds no object, camera or light : main.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScopedDemoDir dir;
    if (c.file != "config.txt" && c.file != "main.txt") writeFile(c.file, c.scene);
    writeFile("ship.msh", cubeMsh());
    std::string main = "create Material chrome\ncreate Layer32bpp glow = size 8 8\n";
    for (const std::string& mesh : c.meshes) main += "create Mesh " + mesh + " = ship.msh chrome\n";
    main += "execute Ase2script { ase_filename = \"" + c.file + "\" out_filename = \"scene.txt\" }\n"
            "execute Interpreter { filename = \"scene.txt\" }\nend\n";
    RunResult run = runScript(dir, main);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(readFile("logfile.txt").find("exception :"), std::string::npos) << readFile("logfile.txt");
    std::vector<std::string> expected = c.log;
    expected.push_back("create resource scene_player - type is ScenePlayerPainter32bpp");
    expected.push_back("message : end of demo");
    EXPECT_TRUE(logHasInOrder(expected));
  }
}

// The lit columns of frame n: their mean, or -1 when nothing is lit.
double litCentre(int n) {
  PngImage frame = readCapturedFrame(n);
  double sum = 0;
  int lit = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.at(x, y) != 0) {
        sum += x;
        ++lit;
      }
  return lit ? sum / lit : -1;
}

TEST(GeneratedScenePlay, PlayBlockMovesTheObjectAlongItsKeys) {
  ScopedDemoDir dir;
  writeDemo("scene.txt");
  ASSERT_EQ(runScript(dir, "").exitStatus, 0);
  // The play block without its comment markers.
  std::vector<std::string> lines = readLines("scene.txt");
  std::string played;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool marker = (lines[i] == "<" && i > 0 && lines[i - 1].rfind("# this comment block", 0) == 0) ||
                        (lines[i] == ">" && i > 0 && lines[i - 1].rfind("play ", 0) == 0);
    if (!marker) played += lines[i] + "\n";
  }
  writeFile("played.txt", played);
  writeDemo("played.txt");
  RunResult run = runCapturingFrames(dir, 22);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  // At 10 frames a second frame n shows tick n / 10: the cube's lit columns
  // move one way from frame 1 to frame 19, through the key at frame 10.
  const double first = litCentre(1), middle = litCentre(10), last = litCentre(19);
  ASSERT_GE(first, 0);
  ASSERT_GE(middle, 0);
  ASSERT_GE(last, 0);
  EXPECT_GT(std::abs(last - first), 10.0);
  EXPECT_EQ(last > middle, middle > first);
}

// The README's "Playing a converted scene" main.txt, word for word.
const char* const kRecipe = R"(# Plays the tools demo's converted scene (scene.txt) for 3 seconds.
# The object's mesh, under the name the script gives it, in a visible colour:
create Material chrome
create Mesh ship = scene.ase chrome
execute SetMeshColor { mesh = ship color = const ( 255 , 160 , 40 ) }
# the 32-bit layer the scene player takes for its vertex sprites:
create Layer32bpp glow = size 16 16
# the converted scene's resources, made once:
execute Interpreter { filename = "scene.txt" }
# every frame a black ground, then the scene at 4800 ticks a second:
create FillColor32bpp ground { }
play ground 0 999999 0 1 0
play ship_transform 0 999999 0 4800 1
play camera_transform 0 999999 0 4800 1
play scene_player 0 999999 0 4800 2
wait 3
end
)";

struct LitArea {
  int pixels = 0;
  double x = 0, y = 0;  // the mean position of the lit pixels
};

LitArea litArea(int n) {
  PngImage frame = readCapturedFrame(n);
  LitArea area;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.at(x, y) != 0) {
        area.x += x;
        area.y += y;
        ++area.pixels;
      }
  if (area.pixels) {
    area.x /= area.pixels;
    area.y /= area.pixels;
  }
  return area;
}

TEST(GeneratedScenePlay, ReadmeRecipeShowsTheToolsDemoShipMoving) {
  ScopedDemoDir dir;
  std::filesystem::copy(std::string(DEMOPLAYER_SOURCE_DIR) + "/demos/tools", dir.path(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=100", "DEMOPLAYER_FRAMES=100"}).exitStatus, 0);
  writeFile("main.txt", kRecipe);
  RunResult run = runCapturingFrames(dir, 100);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"message : end of demo"}));
  // 3 s at 10 frames a second; the keys loop every 4800 ticks, one second.
  // Every frame shows the cube, and it moves from each frame to the next.
  LitArea previous = litArea(0);
  double left = previous.x, right = previous.x;
  for (int n = 1; n < 30; ++n) {
    SCOPED_TRACE(n);
    const LitArea area = litArea(n);
    ASSERT_GT(area.pixels, 1000);
    EXPECT_GT(std::hypot(area.x - previous.x, area.y - previous.y), 3.0);
    left = std::min(left, area.x);
    right = std::max(right, area.x);
    previous = area;
  }
  EXPECT_GT(right - left, 60.0);
}
}  // namespace
