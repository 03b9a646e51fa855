// Whole headless runs of the three tools that write files, each told to write
// where it must not: through a folder linked outside the demo folder, over a
// file with another hard link, over the archive in use or a file the run has
// read. Each ends with its error and exit status 1; every file in and outside
// the folder keeps its content and no temporary file is left behind. A scene
// that fails to read leaves the earlier script as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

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

TEST(ToolOutputRun, ThePlayersOwnFilesAreNeverReplacedByAnyName) {
  // Some 6300 bytes of "./": too long for the system's path calls, not for
  // the folder walk that reaches the file.
  std::string dots;
  for (int i = 0; i < 2100; ++i) dots += "./";
  struct Case {
    std::string command;
    std::string message;
  } cases[] = {
      {"execute DumpMsh { mesh = m out_filename = \"" + dots + "logfile.txt\" }",
       "DumpMsh: will not overwrite the log : " + dots + "logfile.txt"},
      {"execute DumpRle { source = s palette = p out_filename = \"reference_manual.txt\" }",
       "DumpRle::execute: will not overwrite the reference manual : reference_manual.txt"},
      {"execute Ase2script { out_filename = \"" + dots + "reference_manual.txt\" }",
       "Ase2script::execute: will not overwrite the reference manual : " + dots + "reference_manual.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.substr(0, 60));
    RefusedOutput folder;
    writeFile("main.txt", kInputs + c.command + "\nend\n");
    writeSmallConfig("DOCUMENTATION");
    std::map<std::string, std::string> inside = contentsOf(".");
    RunResult run = runScript(folder.dir(), "", "DOCUMENTATION");
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    EXPECT_TRUE(logHasException(c.message));
    EXPECT_EQ(readFile("logfile.txt").rfind("Opening log on ", 0), 0u);
    EXPECT_EQ(readFile("reference_manual.txt").rfind("Repository : registered resources listing :\n", 0), 0u);
    inside["reference_manual.txt"] = readFile("reference_manual.txt");
    EXPECT_EQ(contentsOf("."), inside);
  }
}

TEST(ToolOutputRun, LongNamesWorkAndSetIdBitsAreDropped) {
  // A 250-byte name is the file system's to take; an old set-id output of
  // another user becomes a plain file of the run's user.
  RefusedOutput folder;
  const std::string longName = std::string(246, 'm') + ".msh";
  writeFile("object.msh", "old");
  ASSERT_EQ(chmod("object.msh", 06755), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown("object.msh", 12345, 12345), 0);
    ASSERT_EQ(chmod("object.msh", 06755), 0);
  }
  writeFile("main.txt", kInputs + "execute DumpMsh { mesh = m }\n" + "execute DumpMsh { mesh = m out_filename = \"" +
                           longName + "\" }\nend\n");
  writeSmallConfig();
  const std::map<std::string, std::string> before = contentsOf(".");
  RunResult run = runScript(folder.dir(), "");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(readFile(longName).find("num_verts 3 num_polys 1 num_edges 0\n"), std::string::npos);
  EXPECT_EQ(readFile("object.msh"), readFile(longName));
  struct stat status {};
  ASSERT_EQ(stat("object.msh", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  EXPECT_EQ(status.st_uid, geteuid());
  std::map<std::string, std::string> expected = before;
  expected["object.msh"] = readFile("object.msh");
  expected[longName] = readFile(longName);
  EXPECT_EQ(contentsOf("."), expected);  // and no temporary
}

TEST(ToolOutputRun, AFailedWriteSaysWhy) {
  // A file size limit on the run refuses the long script as a full disk would;
  // the old script stays and no temporary is left.
  RefusedOutput folder;
  std::string scene = "*3DSMAX_ASCIIEXPORT\t200\n";
  for (int i = 0; i < 128; ++i)
    scene += "*GEOMOBJECT {\n\t*NODE_NAME \"Box" + std::to_string(i) + "\"\n\t*TM_POS 1 2 3\n}\n";
  writeFile("scene.ase", scene);
  writeFile("main.txt", "execute Ase2script { }\nend\n");
  writeSmallConfig();
  const std::map<std::string, std::string> before = contentsOf(".");
  struct rlimit limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit unlimited = limit;
  limit.rlim_cur = 32 << 10;  // more than the log, less than the script
  const auto oldAction = std::signal(SIGXFSZ, SIG_IGN);  // the failed write then returns its error
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  RunResult run = runScript(folder.dir(), "");
  setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, oldAction);
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;
  EXPECT_TRUE(logHasException("Ase2script::execute: could not write file : scene.txt (File too large)"));
  EXPECT_EQ(contentsOf("."), before);
}
