// config.txt read on its own: the ranges of the nine keys, named when a
// value is refused, and the words after them.
#include "core/Config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/LogStream.h"
#include "support/TestSupport.h"

namespace {
// The nine keys, one a line, with these values (in key order).
std::string keysText(const std::vector<int>& values) {
  std::string text;
  for (size_t k = 0; k < configKeys().size(); ++k)
    text += std::string(configKeys()[k].name) + " = " + std::to_string(values[k]) + "\n";
  return text;
}

const std::vector<int> kSmall = {64, 48, 40, 4, 16, 4, 100, 300, 300};

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    resetConfigForTests();
    logstream::instance().resetForTests();  // logfile.txt of this test's folder
    logstream::instance().open();
  }
  void TearDown() override {
    resetConfigForTests();
    logstream::instance().resetForTests();
  }

  // readConfig on `text`: its error message, or "(no error)".
  std::string readError(const std::string& text) {
    resetConfigForTests();
    writeFile("config.txt", text);
    return errorOf([] { readConfig("config.txt"); });
  }

  ScopedDemoDir dir_;
};

std::vector<std::string> logLinesWith(const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : readLines("logfile.txt"))
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}
}  // namespace

TEST_F(ConfigFile, AValueOutOfItsRangeIsRefusedOnItsLineWithTheRange) {
  const std::string kOut = "readConfig: value out of range for ";
  const struct {
    std::vector<int> values;
    std::string message;  // after "line N of config.txt: ", or "(no error)"
    int line;
  } cases[] = {
      {{0, 48, 40, 4, 16, 4, 100, 300, 300}, kOut + "sizex : 0 (1 to 8192)", 1},
      // The screen layer is at most 8192 pixels wide and high, as the layers every effect takes.
      {{8193, 48, 40, 4, 16, 4, 100, 300, 300}, kOut + "sizex : 8193 (1 to 8192)", 1},
      {{8192, 48, 40, 4, 16, 4, 100, 300, 300}, "(no error)", 0},
      {{64, 16385, 40, 4, 16, 4, 100, 300, 300}, kOut + "sizey : 16385 (1 to 16384)", 2},
      {{64, 480, 500, 0, 16, 4, 100, 300, 300}, kOut + "height : 500 (1 to 480, at most sizey)", 3},
      {{64, 480, 0, 0, 16, 4, 100, 300, 300}, kOut + "height : 0 (1 to 480, at most sizey)", 3},
      {{64, 480, 480, 0, 16, 4, 100, 300, 300}, "(no error)", 0},
      {{64, 10000, 8193, 0, 16, 4, 100, 300, 300}, kOut + "height : 8193 (1 to 8192)", 3},
      {{64, 48, 40, 9, 16, 4, 100, 300, 300}, kOut + "height_offset : 9 (0 to 8, at most sizey - height)", 4},
      {{64, 48, 40, -1, 16, 4, 100, 300, 300}, kOut + "height_offset : -1 (0 to 8, at most sizey - height)", 4},
      {{64, 48, 40, 8, 16, 4, 100, 300, 300}, "(no error)", 0},
      {{64, 48, 40, 4, 16385, 4, 100, 300, 300}, kOut + "max_64k_slots : 16385 (0 to 16384)", 5},
      {{64, 48, 40, 4, 16, 1025, 100, 300, 300}, kOut + "max_screen_slots : 1025 (0 to 1024)", 6},
      {{64, 48, 40, 4, 16, 1024, 100, 300, 300}, "(no error)", 0},
      // 8192 x 8192 bytes a slot: 64 of them make 4 GiB.
      {{8192, 8192, 8192, 0, 16, 65, 100, 300, 300},
       kOut + "max_screen_slots : 65 (0 to 64, at most 4 GiB of screen slots)", 6},
      {{8192, 8192, 8192, 0, 16, 64, 100, 300, 300}, "(no error)", 0},
      {{64, 48, 40, 4, 16, -1, 100, 300, 300}, kOut + "max_screen_slots : -1 (0 to 1024)", 6},
      {{64, 48, 40, 4, 16, 4, 4000001, 300, 300}, kOut + "max_polys : 4000001 (0 to 4000000)", 7},
      {{64, 48, 40, 4, 16, 4, 100, -1, 300}, kOut + "max_verts : -1 (0 to 4000000)", 8},
      {{64, 48, 40, 4, 16, 4, 100, 300, 4000001}, kOut + "max_edges : 4000001 (0 to 4000000)", 9},
  };
  for (const auto& c : cases) {
    const std::string expected =
        c.line ? "line " + std::to_string(c.line) + " of config.txt: " + c.message : c.message;
    EXPECT_EQ(readError(keysText(c.values)), expected) << keysText(c.values);
  }
  // The line is the value's, whatever follows it: a comment over two lines, or the end of the text.
  EXPECT_EQ(readError("sizex = 64 sizey = 480\nheight = 500 < a note\nover two lines > height_offset = 0\n"),
            "line 2 of config.txt: " + kOut + "height : 500 (1 to 480, at most sizey)");
  std::string lastLine = keysText(kSmall);
  lastLine.replace(lastLine.rfind("300\n"), 4, "-2");
  EXPECT_EQ(readError(lastLine), "line 9 of config.txt: " + kOut + "max_edges : -2 (0 to 4000000)");
}

TEST_F(ConfigFile, AWordThatIsNoFlagIsNamedAndPassedOver) {
  const struct {
    std::string words;       // after the nine keys
    std::string message;     // the error, or "(no error)"
    std::vector<std::string> passedOver;  // "line: word" of each word named
    bool counters, nosound, archive;
    std::string archiveName;
  } cases[] = {
      {"NOSOUDN\nFULLSCREN\n", "(no error)", {"10: NOSOUDN", "11: FULLSCREN"}, false, false, false, ""},
      {"ARCHVE demo.zip\n", "(no error)", {"10: ARCHVE", "10: demo.zip"}, false, false, false, ""},
      {"COUNTERS nosound\n# the end\n\n", "(no error)", {"10: nosound"}, true, false, false, ""},
      {"NOSOUND\n<\nLOWQUALITY\n>COUNTER", "(no error)", {"13: COUNTER"}, false, true, false, ""},
      {"ARCHIVE demo.zip NOSOUND", "(no error)", {}, false, true, true, "demo.zip"},
      // ARCHIVE takes the next word whatever it is; a later ARCHIVE replaces it.
      {"ARCHIVE = demo.zip\n", "(no error)", {"10: demo.zip"}, false, false, true, "="},
      {"ARCHIVE a.zip ARCHIVE\n\nb.zip\n", "(no error)", {}, false, false, true, "b.zip"},
      // ARCHIVE with nothing after it: no name is made up from the end of the text.
      {"NOSOUND ARCHIVE\n", "line 10 of config.txt: readConfig: ARCHIVE is not followed by the archive's name, the text ended",
       {}, false, true, true, ""},
      {"ARCHIVE", "line 10 of config.txt: readConfig: ARCHIVE is not followed by the archive's name, the text ended", {},
       false, false, true, ""},
      {"\nARCHIVE # the archive\n", "line 11 of config.txt: readConfig: ARCHIVE is not followed by the archive's name, the text ended",
       {}, false, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    logstream::instance().reset();  // an empty log for each case
    logstream::instance().open();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(readError(keysText(kSmall) + c.words), c.message);
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    std::string expectedError;
    std::vector<std::string> expectedLog;
    for (const std::string& named : c.passedOver) {
      const size_t colon = named.find(": ");
      const std::string note = "line " + named.substr(0, colon) +
                               " of config.txt: readConfig: unknown flag word passed over : " + named.substr(colon + 2);
      expectedError += "demoplayer: " + note + "\n";
      expectedLog.push_back(note);
    }
    EXPECT_EQ(standardError, expectedError);
    EXPECT_EQ(logLinesWith("unknown flag word"), expectedLog);
    EXPECT_EQ(config().COUNTERS, c.counters);
    EXPECT_EQ(config().NOSOUND, c.nosound);
    EXPECT_EQ(config().ARCHIVE, c.archive);
    EXPECT_EQ(archiveFileName(), c.archiveName);
  }
}

// A word may hold any byte: standard error shows the control bytes escaped (ESC c would reset a
// terminal), the log keeps them.
TEST_F(ConfigFile, APassedOverWordWithControlBytesIsEscapedOnStandardError) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(readError(keysText(kSmall) + "NO\x1b" "cSOUND\n"), "(no error)");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "demoplayer: line 10 of config.txt: readConfig: unknown flag word passed over : NO\\x1bcSOUND\n");
  EXPECT_EQ(logLinesWith("unknown flag word"),
            std::vector<std::string>{"line 10 of config.txt: readConfig: unknown flag word passed over : NO\x1b" "cSOUND"});
}
