#include "core/DemoPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/Error.h"
#include "support/TestSupport.h"

TEST(DemoPath, RefusesNamesThatLeaveTheDemoFolder) {
  struct Case {
    const char* name;
    bool inside;
  } cases[] = {
      {"main.txt", true},      {"data/pic.pcx", true}, {"a..b.txt", true},  {"..hidden", true},
      {"/etc/passwd", false},  {"../x.txt", false},    {"a/../../x", false}, {"a\\..\\x", false},
      {"..", false},           {"\\x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isInsideDemoFolder(c.name), c.inside) << c.name;
  try {
    requireInsideDemoFolder("../x", "InputFile::open");
    FAIL();
  } catch (const error& e) {
    EXPECT_EQ(e.message, "InputFile::open: file name outside the demo folder : ../x");
  }
}

namespace {
std::string refusalOf(const std::string& name, bool onDisk = true) {
  try {
    requireInsideDemoFolder(name, "InputFile::open", onDisk);
  } catch (const error& e) {
    return e.message;
  }
  return "";
}
}  // namespace

TEST(DemoPath, OnDiskANameMustResolveToARegularFileInside) {
  // The demo folder is "demo" in the test's folder; "outside.txt" lies beside it.
  ScopedDemoDir scratch;
  namespace fs = std::filesystem;
  fs::create_directory("demo");
  writeFile("outside.txt", "x");
  ASSERT_EQ(chdir("demo"), 0);
  writeFile("inside.txt", "x");
  fs::create_directory("sub");
  fs::create_symlink("inside.txt", "sub-link.txt");
  fs::create_symlink("../outside.txt", "out-link.txt");
  fs::create_symlink(scratch.path(), "out-folder");
  fs::create_symlink("/dev/zero", "zero.pcx");
  fs::create_symlink("missing.txt", "dangling.txt");
  ASSERT_EQ(mkfifo("fifo.txt", 0600), 0);
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"inside.txt", ""},
      {"sub-link.txt", ""},
      {"./sub/../inside.txt", "InputFile::open: file name outside the demo folder : ./sub/../inside.txt"},
      {"missing.txt", ""},  // the opener reports it
      {"dangling.txt", ""},
      {"out-link.txt", "InputFile::open: file name outside the demo folder : out-link.txt"},
      {"out-folder/outside.txt", "InputFile::open: file name outside the demo folder : out-folder/outside.txt"},
      {"sub", "InputFile::open: file name names a folder : sub"},
      {"out-folder", "InputFile::open: file name names a folder : out-folder"},
      {"zero.pcx", "InputFile::open: file name names a device : zero.pcx"},
      {"fifo.txt", "InputFile::open: file name names a pipe or a socket : fifo.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusalOf(c.name), c.message) << c.name;
  // An archive entry's name is only a name.
  EXPECT_EQ(refusalOf("out-link.txt", false), "");
  EXPECT_EQ(refusalOf("../x", false), "InputFile::open: file name outside the demo folder : ../x");
}
