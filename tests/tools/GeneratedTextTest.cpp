#include "tools/GeneratedText.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/Error.h"
#include "core/LogStream.h"
#include "platform/WallClock.h"
#include "support/TestSupport.h"

namespace {
class FixedClock {
 public:
  explicit FixedClock(std::time_t when) {
    setWallClockForTests([when] { return when; });
  }
  ~FixedClock() { setWallClockForTests({}); }
};

std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const error& e) {
    return e.message;
  }
  return "(no error)";
}
}  // namespace

TEST(GeneratedText, DateAndHeader) {
  FixedClock clock(1614848701);
  std::ostringstream date;
  writeDate(date);
  EXPECT_EQ(date.str(), "Thu Mar  4 09:05:01 2021");

  std::ostringstream header;
  writeGeneratedHeader(header, "Generated Mesh file");
  EXPECT_EQ(header.str(),
            "<\n"
            "\tGenerated Mesh file\n"
            "\n"
            "\tconversion date : Thu Mar  4 09:05:01 2021\n"
            "\n"
            "\t------------------------------------------------------------\n"
            ">\n"
            "\n");
}

TEST(GeneratedText, ToolOutputWritesInTheClassicLocaleAndRefusesBadNames) {
  ScopedDemoDir dir;
  {
    auto out = createToolOutput("out.txt", "Tool");
    *out << 1234567 << ' ' << 0.5f << ' ' << 1e6f;
  }
  EXPECT_EQ(readFile("out.txt"), "1234567 0.5 1e+06");
  {
    auto out = createToolOutput("out.txt", "Tool");  // emptied again
    *out << "x";
  }
  EXPECT_EQ(readFile("out.txt"), "x");

  writeFile("logfile.txt", "the log");
  EXPECT_EQ(errorOf([] { createToolOutput("logfile.txt", "Tool"); }),
            "Tool: will not overwrite the log : logfile.txt");
  EXPECT_EQ(errorOf([] { createToolOutput("./logfile.txt", "Tool"); }),
            "Tool: will not overwrite the log : ./logfile.txt");
  EXPECT_EQ(readFile("logfile.txt"), "the log");
  EXPECT_EQ(errorOf([] { createToolOutput("../out.txt", "Tool"); }),
            "Tool: file name outside the demo folder : ../out.txt");
  EXPECT_EQ(errorOf([] { createToolOutput("missing/out.txt", "Tool"); }),
            "Tool: could not create file : missing/out.txt");
}
