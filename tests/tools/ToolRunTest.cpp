// The tools run from a script, in whole headless runs of the player: their
// outputs land in the demo folder, their inputs come from the archive in
// archive mode, and every refused output ends the run with its error and
// exit status 1, leaving existing files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace {
// A scene of one object with a single position key: the log then shows "# Num Pos 1", and one key
// is written as a const value, not as a keytrack with a mover.
const std::string kScene =
    "*3DSMAX_ASCIIEXPORT\t200\n*GEOMOBJECT {\n\t*NODE_NAME \"Box\"\n\t*TM_POS 1 2 3\n}\n";

TEST(ToolRun, Ase2scriptWritesTheScriptInTheDemoFolder) {
  ScopedDemoDir dir;
  writeFile("scene.ase", kScene);
  RunResult run = runScript(dir, "execute Ase2script { ase_filename = \"scene.ase\" out_filename = \"scene.txt\" }\nend\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string script = readFile("scene.txt");
  // Searching backwards from position 0 can match at the very start alone, so a result of 0 means
  // the script begins with this header; the same text further down would not count.
  EXPECT_EQ(script.rfind("<\n\tGenerated script from the ASE file : scene.ase\n", 0), 0u);
  EXPECT_NE(script.find("create SetNodeTransformations Box_transform {"), std::string::npos);
  EXPECT_TRUE(logHasInOrder({"execute resource Ase2script", "# Model Info : Box", "# Num Pos 1"}));
}

TEST(ToolRun, SceneComesFromTheArchiveAndTheScriptGoesToDisk) {
  ScopedDemoDir dir;
  // The scene is put in the archive and not on disk. The empty parameter block makes the tool fall
  // back on its default names, scene.ase in and scene.txt out.
  writeZip("demo.zip", {{"main.txt", "execute Ase2script { }\nend\n"}, {"scene.ase", kScene}, {"police.pcx", glyphSheetBytes()}});
  writeSmallConfig("ARCHIVE demo.zip");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=100", "DEMOPLAYER_FRAMES=100"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_FALSE(std::filesystem::exists("scene.ase"));
  EXPECT_NE(readFile("scene.txt").find("create Node Box_instance"), std::string::npos);
}

TEST(ToolRun, RefusedOutputsEndTheRunAndLeaveFilesUnchanged) {
  struct Refused {
    std::string command;
    std::string message;
  };
  // The commands fail at different points: on the output name, on opening the scene, or on finding
  // the source bitmap.
  const Refused cases[] = {
      {"execute Ase2script { out_filename = \"/tmp/scene.txt\" }",
       "Ase2script::execute: file name outside the demo folder : /tmp/scene.txt"},
      {"execute Ase2script { out_filename = \"../scene.txt\" }",
       "Ase2script::execute: file name outside the demo folder : ../scene.txt"},
      {"execute Ase2script { out_filename = \"logfile.txt\" }",
       "Ase2script::execute: will not overwrite the log : logfile.txt"},
      {"execute Ase2script { out_filename = \"scene.ase\" }",
       "Ase2script::execute: will not overwrite the scene it reads : scene.ase"},
      {"execute Ase2script { out_filename = \"missing/scene.txt\" }",
       "Ase2script::execute: could not create file : missing/scene.txt"},
      {"execute Ase2script { ase_filename = \"none.ase\" }", "Could not open file none.ase on disk"},
      {"execute DumpRle { out_filename = \"/tmp/bitmap.rle\" source = s palette = p }",
       "DumpRle::execute: file name outside the demo folder : /tmp/bitmap.rle"},
      {"execute DumpRle { out_filename = \"kept.txt\" source = nothing palette = p }",
       "Repository::aquire: resource not found : nothing"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.command);
    // A new folder for each case, so that nothing one run leaves behind can decide the next.
    ScopedDemoDir dir;
    writeFile("scene.ase", kScene);
    // The default output name. The none.ase case gives no out_filename, so it would change this
    // file if the tool replaced its output before the scene was open.
    writeFile("scene.txt", "kept");
    writeFile("kept.txt", "kept");
    // Both resources exist before the command runs, so a DumpRle case fails for the reason it
    // tests and not for a missing palette or bitmap.
    RunResult run = runScript(dir, "create LayerRle s = pack police.pcx null\ncreate Palette p = police.pcx\n" +
                                       c.command + "\nend\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(logHasException(c.message));
    EXPECT_EQ(readFile("scene.ase"), kScene);
    EXPECT_EQ(readFile("scene.txt"), "kept");
    EXPECT_EQ(readFile("kept.txt"), "kept");
  }
}

TEST(ToolRun, DumpRleOfAPackedPictureLoadsBack) {
  ScopedDemoDir dir;
  RunResult run = runScript(dir,
                            "create LayerRle s = pack police.pcx null\ncreate Palette p = police.pcx\n"
                            "execute DumpRle { source = s palette = p out_filename = \"glyphs.rle\" }\n"
                            "create LayerRle back = glyphs.rle\ncreate Palette backpal = glyphs.rle\nend\n");
  // The status carries the round trip: the script creates a layer and a palette from glyphs.rle
  // after the dump, and a load that failed would end the run with status 1.
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_GT(readFile("glyphs.rle").size(), 1040u);
}
}  // namespace

namespace {
// The README's demo, run as a new user would: every tool writes its file.
TEST(ToolRun, ToolsDemoFolderRunsEveryTool) {
  ScopedDemoDir dir;
  // The demo runs on a copy, so its outputs do not land in the source tree.
  for (const auto& entry : std::filesystem::directory_iterator(DEMOPLAYER_SOURCE_DIR "/demos/tools"))
    std::filesystem::copy_file(entry.path(), entry.path().filename());
  // Outputs of an earlier run may have been copied along. They are removed so that the checks
  // below read what this run wrote; removing a file that is absent is no error.
  for (const char* output : {"scene.txt", "ship.msh", "glyphs.rle", "logfile.txt"}) std::filesystem::remove(output);
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=100", "DEMOPLAYER_FRAMES=100"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // The optimizer's figures are exact: from 36 vertices and 12 polygons to 20 and 10. A change in
  // its merging shows here first.
  EXPECT_TRUE(logHasInOrder({"# Model Info : ship", "# Num Pos 5", "# Num Rot 3", "# Camera Info : camera",
                             "# Light Info : lamp", "optimizer stats :", "before: nbrVerts = 36, nbrPolys = 12",
                             "after: nbrVerts = 20, nbrPolys = 10", "message : end of demo"}));
  EXPECT_NE(readFile("scene.txt").find("create SetNodeTransformations ship_transform {"), std::string::npos);
  EXPECT_EQ(readFile("ship.msh").rfind("<\n\tGenerated Mesh file\n", 0), 0u);
  // The length 4 is given because the expected bytes include zeros, at which a plain C string
  // would end.
  EXPECT_EQ(readFile("glyphs.rle").compare(0, 4, std::string("\xEF\xBE\x00\x00", 4)), 0);
}
}  // namespace
