#include "core/DemoPath.h"

#include <gtest/gtest.h>

#include "core/Error.h"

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
