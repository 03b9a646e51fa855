// Whole headless runs of the three tools that write files, each told to write
// where it must not: through a folder linked outside the demo folder, over a
// file with another hard link, over the archive in use or a file the run has
// read. Each ends with its error and exit status 1; every file in and outside
// the folder keeps its content and no temporary file is left behind. A scene
// that fails to read leaves the earlier script as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

const std::string kScene =
    "*3DSMAX_ASCIIEXPORT\t200\n*GEOMOBJECT {\n\t*NODE_NAME \"Box\"\n\t*TM_POS 1 2 3\n}\n";
const std::string kMesh =
    "num_verts 3 num_polys 1 num_edges 0\nverts_list\n"
    "p (0,0,0) uv (0,0) i 10 n (0,0,1)\np (1,0,0) uv (1,0) i 20 n (0,0,1)\np (0,1,0) uv (0,1) i 30 n (0,0,1)\n"
    "polys_list\nedges 3 refs 0 1 2 mat_id chrome n (0,0,0) c (255,128,0)\nedges_list\nend";
// Loads a mesh, a packed sprite and a sub-script: the files the run reads.
const std::string kInputs =
    "create Material chrome\ncreate Mesh m = tri.msh chrome\n"
    "create LayerRle s = pack police.pcx null\ncreate Palette p = police.pcx\n"
    "create Interpreter sub { filename = \"sub.txt\" }\n";

// Every regular file under `folder` (links not followed) with its content.
std::map<std::string, std::string> contentsOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && !entry.is_symlink() && entry.path().filename() != "logfile.txt" &&
        entry.path().filename() != ".stderr")
      files[fs::relative(entry.path(), folder).string()] = readFile(entry.path().string());
  return files;
}

// The demo folder of one case, with a folder outside it that "outdir" links
// to and a file there that "linked.txt" is a second hard link of.
class RefusedOutput {
 public:
  RefusedOutput() : outside_(dir_.path() + "-outside") {
    fs::create_directory(outside_);
    writeFile(outside_ + "/victim.txt", "outside");
    fs::create_directory_symlink(outside_, "outdir");
    fs::create_hard_link(outside_ + "/victim.txt", "linked.txt");
    writeFile("scene.ase", kScene);
    writeFile("tri.msh", kMesh);
    writeFile("sub.txt", "wait 1\n");
    writeFile("scene.txt", "kept");
  }
  ~RefusedOutput() { fs::remove_all(outside_); }
  const ScopedDemoDir& dir() const { return dir_; }
  const std::string& outside() const { return outside_; }

 private:
  ScopedDemoDir dir_;
  std::string outside_;
};
}  // namespace

TEST(ToolOutputRun, OutputsThatWouldEscapeOrDestroyAreRefused) {
  struct Case {
    std::string command;
    std::string message;
  } cases[] = {
      {"execute Ase2script { out_filename = \"outdir/scene.txt\" }",
       "Ase2script::execute: file name outside the demo folder : outdir/scene.txt"},
      {"execute DumpMsh { mesh = m out_filename = \"outdir/object.msh\" }",
       "DumpMsh: file name outside the demo folder : outdir/object.msh"},
      {"execute DumpMsh { mesh = m out_filename = \"outdir/victim.txt\" }",
       "DumpMsh: file name outside the demo folder : outdir/victim.txt"},
      {"execute DumpRle { source = s palette = p out_filename = \"./outdir/bitmap.rle\" }",
       "DumpRle::execute: file name outside the demo folder : ./outdir/bitmap.rle"},
      {"execute DumpMsh { mesh = m out_filename = \"linked.txt\" }",
       "DumpMsh: file has other hard links, will not write : linked.txt"},
      {"execute DumpRle { source = s palette = p out_filename = \"linked.txt\" }",
       "DumpRle::execute: file has other hard links, will not write : linked.txt"},
      {"execute Ase2script { out_filename = \"main.txt\" }",
       "Ase2script::execute: will not overwrite a file this run has read : main.txt"},
      {"execute Ase2script { out_filename = \"sub.txt\" }",
       "Ase2script::execute: will not overwrite a file this run has read : sub.txt"},
      {"execute Ase2script { out_filename = \"tri.msh\" }",
       "Ase2script::execute: will not overwrite a file this run has read : tri.msh"},
      {"execute DumpMsh { mesh = m out_filename = \"tri.msh\" }",
       "DumpMsh: will not overwrite a file this run has read : tri.msh"},
      {"execute DumpMsh { mesh = m out_filename = \"./main.txt\" }",
       "DumpMsh: will not overwrite a file this run has read : ./main.txt"},
      {"execute DumpRle { source = s palette = p out_filename = \"police.pcx\" }",
       "DumpRle::execute: will not overwrite a file this run has read : police.pcx"},
      {"execute Ase2script { ase_filename = \"bad.ase\" }",
       "line 3 of bad.ase: expected token is '*NODE_NAME' the token was '*NODE_TM'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    RefusedOutput folder;
    writeFile("bad.ase", "*3DSMAX_ASCIIEXPORT\t200\n*GEOMOBJECT {\n*NODE_TM {\n");
    writeFile("main.txt", kInputs + c.command + "\nend\n");
    copyGlyphSheet();
    writeSmallConfig();
    const std::map<std::string, std::string> inside = contentsOf(".");
    const std::map<std::string, std::string> outside = contentsOf(folder.outside());
    RunResult run = runScript(folder.dir(), "");
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    EXPECT_TRUE(logHasException(c.message));
    EXPECT_EQ(contentsOf("."), inside);
    EXPECT_EQ(contentsOf(folder.outside()), outside);
  }
}

TEST(ToolOutputRun, TheArchiveInUseIsRefused) {
  for (const char* tool : {"DumpMsh { mesh = m", "Ase2script {", "DumpRle { source = s palette = p"}) {
    SCOPED_TRACE(tool);
    RefusedOutput folder;
    writeZip("demo.zip", {{"main.txt", kInputs + "execute " + tool + " out_filename = \"demo.zip\" }\nend\n"},
                          {"police.pcx", glyphSheetBytes()},
                          {"tri.msh", kMesh},
                          {"sub.txt", "wait 1\n"},
                          {"scene.ase", kScene}});
    writeSmallConfig("ARCHIVE demo.zip");
    const std::map<std::string, std::string> inside = contentsOf(".");
    RunResult run = runScript(folder.dir(), "", "ARCHIVE demo.zip");
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    const std::string who = std::string(tool).substr(0, std::string(tool).find(' '));
    const std::string prefix = who == "DumpMsh" ? who : who + "::execute";
    EXPECT_TRUE(logHasException(prefix + ": will not overwrite the archive in use : demo.zip"));
    EXPECT_EQ(contentsOf("."), inside);
  }
}

TEST(ToolOutputRun, AnOutputReplacesTheOldFileWhole) {
  // The old file's other names are not touched: only a file with one link is
  // replaced, and it keeps its permissions.
  RefusedOutput folder;
  writeFile("object.msh", "old");
  fs::permissions("object.msh", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  RunResult run = runScript(folder.dir(), kInputs +
                                              "execute Ase2script { }\n"
                                              "execute DumpMsh { mesh = m }\nend\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(readFile("scene.txt").rfind("<\n\tGenerated script from the ASE file : scene.ase\n", 0), 0u);
  EXPECT_NE(readFile("object.msh").find("num_verts 3 num_polys 1 num_edges 0\n"), std::string::npos);
  EXPECT_EQ(fs::status("object.msh").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const auto& entry : fs::directory_iterator("."))
    EXPECT_NE(entry.path().filename().string().back(), '~') << entry.path();
}
