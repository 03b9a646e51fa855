#include "tools/ToolOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/Error.h"
#include "support/TestSupport.h"

TEST(ToolOutput, WritesInTheClassicLocaleOnlyWhenCommitted) {
  ScopedDemoDir dir;
  {
    ToolOutput out("out.txt", "Tool");
    out.stream() << 1234567 << ' ' << 0.5f << ' ' << 1e6f;
    out.commit();
  }
  EXPECT_EQ(readFile("out.txt"), "1234567 0.5 1e+06");
  {
    ToolOutput out("out.txt", "Tool");  // dropped before commit: the file keeps its text
    out.stream() << "x";
  }
  EXPECT_EQ(readFile("out.txt"), "1234567 0.5 1e+06");
  {
    ToolOutput out("./out.txt", "Tool");
    out.stream() << "x";
    out.commit();
  }
  EXPECT_EQ(readFile("out.txt"), "x");
}

TEST(ToolOutput, RefusesBadNames) {
  ScopedDemoDir dir;
  writeFile("logfile.txt", "the log");
  std::filesystem::create_directory("folder");
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"logfile.txt", "Tool: will not overwrite the log : logfile.txt"},
      {"./logfile.txt", "Tool: will not overwrite the log : ./logfile.txt"},
      {"../out.txt", "Tool: file name outside the demo folder : ../out.txt"},
      {"missing/out.txt", "Tool: could not create file : missing/out.txt"},
      {"folder/", "Tool: file name names a folder : folder/"},
      {"folder", "Tool: file name names a folder : folder"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { ToolOutput out(c.name, "Tool"); }), c.message) << c.name;
  EXPECT_EQ(readFile("logfile.txt"), "the log");
}
