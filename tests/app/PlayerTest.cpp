// Whole runs of the player: start-up, the log, configuration errors, keys and
// exit status.
#include "app/Player.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "core/Config.h"
#include "platform/WallClock.h"
#include "support/TestSupport.h"

namespace {
// Settings for a run inside the test process: no window, ten frames a second, and Escape at the
// given frame. With 0 that comes at the first frame, so even a script that would wait for hours
// ends at once with status 0.
PlatformOptions headlessOptions(int64_t escapeAtFrame) {
  PlatformOptions options;
  options.headless = true;
  options.framesPerSecond = 10.0;
  options.escapeAtFrame = escapeAtFrame;
  return options;
}

// Compares whole lines, so the wanted text must be complete: "Interpretation of main.txt : "
// matches only with its closing blank.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Runs made in this process start from the start-up state and leave it
// behind: what a run registers and makes outlives runPlayer.
class Player : public ::testing::Test {
 protected:
  void SetUp() override { resetPlayerForTests(); }
  void TearDown() override {
    resetPlayerForTests();
    // Takes away a fixed time that a test may have set, so that it does not leak into the next
    // test of this process.
    setWallClockForTests({});
  }
};
}  // namespace

// Runs in this process rather than through the binary, for two reasons: the clock can be pinned,
// which makes the dated log lines exact, and the configuration can still be read after the run.
TEST_F(Player, LogsStartUpAndEscapeWithTheUtcDate) {
  // Must come before the files are written: they are named relative to the current folder, and
  // runPlayer is given no folder either.
  ScopedDemoDir dir;
  // 4 March 2021 09:05:01 UTC, a Thursday: the day of the month takes two blanks.
  setWallClockForTests([] { return std::time_t{1614848701}; });
  // Mixes the forms the reader has to accept: a # line, a < > comment that nests and runs over a
  // line break, "sizey=48" without blanks, and several keys on one line. The comment closes only
  // at the second >; if nesting were not counted, that > would stand where sizey is expected.
  writeFile("config.txt",
            "# settings\nsizex = 64 <a nested <comment>\n> sizey=48\nheight = 40 height_offset = 4\n"
            "max_64k_slots = 16 max_screen_slots = 4 max_polys = 100 max_verts = 300 max_edges = 300\n"
            "counters nosound\n");
  // The script never gets to its own end in this run, so the Escape key is what stops it.
  writeFile("main.txt", "wait 99999\n");
  copyGlyphSheet();
  EXPECT_EQ(runPlayer(headlessOptions(0)), 0);
  std::vector<std::string> log = readLines("logfile.txt");
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "Opening log on Thu Mar  4 09:05:01 2021");
  EXPECT_EQ(log[1], std::string(60, '-'));
  EXPECT_EQ(log[2], "Hardware resolution : 64 * 48");
  EXPECT_EQ(log[3], "Window height : 40");
  EXPECT_TRUE(contains(log, "Interpretation of main.txt : "));
  EXPECT_TRUE(contains(log, "message : exit by user (escape key)"));
  // Counted from the end, because the number of lines between opening and closing is not fixed
  // here. The date equals the opening one since the clock stands still.
  EXPECT_EQ(log[log.size() - 2], "Closing log at Thu Mar  4 09:05:01 2021");
  EXPECT_EQ(log.back(), std::string(60, '-'));
  // Lower-case flag words are ignored.
  EXPECT_FALSE(config().COUNTERS);
}

TEST_F(Player, TwoRunsLeaveOnlyTheSecondLog) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("main.txt", "wait 99999\n");
  // Stands for the log of an earlier run; the new run has to replace it, not append to it.
  writeFile("logfile.txt", "stale line\n");
  EXPECT_EQ(runPlayer(headlessOptions(0)), 0);
  std::string text = readFile("logfile.txt");
  EXPECT_EQ(text.find("stale line"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so 0 means that the text
  // begins with these words.
  EXPECT_EQ(text.rfind("Opening log on", 0), 0u);
}

// Keys are read in a fixed order and each text stops at the value under test, so the line in the
// message also shows that the lines before it were accepted. Limits may depend on earlier keys:
// sizey 48 less height 40 leaves 8, so height_offset 10 is refused. No main.txt is written, as the
// run must fail before it needs one.
TEST_F(Player, ConfigurationErrorsArePositionedAndEndWithStatusOne) {
  struct Case {
    std::string text;
    // The full message without any prefix: standard error is searched for it, but the log must
    // hold it as a whole line after "exception : ".
    std::string message;
  } cases[] = {
      {"sizey = 48\n", "line 1 of config.txt: expected token is 'sizex' the token was 'sizey'"},
      {"sizex = big\n", "line 1 of config.txt: expecting int, the token was 'big'"},
      {"sizex = 64\nsizey = 48\nheight = 40\nheight_offset = 10\n",
       "line 4 of config.txt: readConfig: value out of range for height_offset : 10 (0 to 8, at most sizey - height)"},
      {"sizex = 0\n", "line 1 of config.txt: readConfig: value out of range for sizex : 0 (1 to 8192)"},
      {"sizex = -5\n", "line 1 of config.txt: readConfig: value out of range for sizex : -5 (1 to 8192)"},
      {"sizex = 99999999999\n", "line 1 of config.txt: int out of range, the token was '99999999999'"},
      {"sizex = nan\n", "line 1 of config.txt: expecting int, the token was 'nan'"},
      // The leading number is taken: 64px is 64, 48.9e9 is 48.
      {"sizex = 64px\nsizey = 48.9e9\nheight = 99\nheight_offset = 0\n",
       "line 3 of config.txt: readConfig: value out of range for height : 99 (1 to 48, at most sizey)"},
      {"sizex = 64\nsizey = 48\nheight = 40\nheight_offset = 0\nmax_64k_slots = 99999999\n",
       "line 5 of config.txt: readConfig: value out of range for max_64k_slots : 99999999 (0 to 16384)"},
      {"sizex = 64\nsizey = 48\nheight = 40\nheight_offset = 0\nmax_64k_slots = 1\nmax_screen_slots = -1\n",
       "line 6 of config.txt: readConfig: value out of range for max_screen_slots : -1 (0 to 1024)"},
      {"sizex = 64\nsizey = 48\nheight = 40\nheight_offset = 0\nmax_64k_slots = 0\nmax_screen_slots = 0\n"
       "max_polys = 0\nmax_verts = 0\nmax_edges = -2\n",
       "line 9 of config.txt: readConfig: value out of range for max_edges : -2 (0 to 4000000)"},
      {"sizex = 64\nsizey = 48\nheight = 40\nheight_offset = 0\nmax_64k_slots = 0\nmax_screen_slots = 0\n"
       "max_polys = 0\nmax_verts = 0\nmax_edges = 0\nNOSOUND ARCHIVE\n",
       "line 10 of config.txt: readConfig: ARCHIVE is not followed by the archive's name, the text ended"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so the log checked below cannot be that of the case before.
    ScopedDemoDir dir;
    writeFile("config.txt", c.text);
    RunResult run = runDemoplayer(dir.path());
    EXPECT_EQ(run.exitStatus, 1) << c.text;
    EXPECT_NE(run.standardError.find(c.message), std::string::npos) << run.standardError;
    EXPECT_TRUE(contains(readLines("logfile.txt"), "exception : " + c.message)) << c.text;
  }
}

// A misspelt flag word is named, and the run goes on as without it.
TEST_F(Player, AMisspeltFlagWordIsNamedAndTheRunGoesOn) {
  ScopedDemoDir dir;
  writeSmallConfig("NOSOUDN\n");
  writeFile("main.txt", "end\n");
  RunResult run = runDemoplayer(dir.path());
  const std::string note = "line 10 of config.txt: readConfig: unknown flag word passed over : NOSOUDN";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.standardError.find("demoplayer: " + note + "\n"), std::string::npos) << run.standardError;
  // The order matters: the note is logged while the configuration is read, after the window height
  // and before the script starts.
  EXPECT_TRUE(logHasInOrder({"Window height : 40", note, "Interpretation of main.txt : ", "message : end of demo"}));
}

TEST_F(Player, MissingConfigAndMissingArchive) {
  {
    ScopedDemoDir dir;
    RunResult run = runDemoplayer(dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    // The log is there although config.txt is not, so it has to be opened before the configuration
    // is read.
    EXPECT_TRUE(contains(readLines("logfile.txt"), "exception : Could not open file config.txt on disk"));
  }
  {
    ScopedDemoDir dir;
    // No such archive is made here; the name alone, which climbs out of the folder, must be the
    // reason for the refusal.
    writeSmallConfig("ARCHIVE ../outside.zip\n");
    RunResult run = runDemoplayer(dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardError.find("file name outside the demo folder : ../outside.zip"), std::string::npos)
        << run.standardError;
  }
}

TEST_F(Player, CommandLine) {
  ScopedDemoDir dir;
  std::string binary = DEMOPLAYER_BINARY;
  // std::system returns a wait status, from which WEXITSTATUS takes the exit code. The codes are 0
  // for help, 2 for a wrong command line and 1 for a run that fails, here on a folder that does
  // not exist.
  EXPECT_EQ(WEXITSTATUS(std::system((binary + " --help >/dev/null").c_str())), 0);
  EXPECT_EQ(WEXITSTATUS(std::system((binary + " a b 2>/dev/null").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((binary + " --bogus 2>/dev/null").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((binary + " /nonexistent/folder 2>/dev/null").c_str())), 1);
}

// A wrong command line names the argument at fault before the usage.
TEST_F(Player, WrongArgumentsAreNamedBeforeTheUsage) {
  ScopedDemoDir dir;
  const struct {
    const char* arguments;
    const char* firstLine;
  } cases[] = {
      {"--fullscreen demos/sample", "demoplayer: unknown option --fullscreen"},
      {"- here", "demoplayer: unknown option -"},
      {"here there", "demoplayer: one demo folder only, there is one too many"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The quotes keep the binary's path one word for the shell. The arguments stay unquoted so
    // that the shell splits them: "here there" arrives as two.
    std::string command = std::string("'" DEMOPLAYER_BINARY "' ") + c.arguments + " >/dev/null 2>stderr.txt";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    std::vector<std::string> lines = readLines("stderr.txt");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.firstLine);
    EXPECT_EQ(lines[1], "usage: demoplayer [DEMO_DIR]");
  }
}

TEST_F(Player, UnopenableLogEndsWithStatusOne) {
  ScopedDemoDir dir;
  std::filesystem::create_directory("logfile.txt");  // a folder cannot be opened as the log
  RunResult run = runDemoplayer(dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.standardError.find("logstream: could not open file for writing : logfile.txt"), std::string::npos)
      << run.standardError;
}

TEST_F(Player, EmptyPoolsServeADemoOfHeapLayers) {
  auto writeEmptyPoolConfig = [] {
    writeConfig({.slots64k = 0, .screenSlots = 0, .polys = 0, .verts = 0, .edges = 0, .flags = "NOSOUND\n"});
  };
  // At 100 frames a second the script's wait of 0.2 is over after about 20 frames, so it reaches
  // its own end long before the Escape at frame 1000.
  const std::vector<std::string> environment = {"DEMOPLAYER_FPS=100", "DEMOPLAYER_FRAMES=1000"};
  {
    ScopedDemoDir dir;
    writeEmptyPoolConfig();
    // Neither 100 by 50 nor 30 by 20 is a pooled size, so both layers must be made without a slot;
    // the zero maxima in the log confirm it.
    writeFile("main.txt",
              "create Layer32bpp tile = size 100 50\ncreate Layer8bpp map = size 30 20\n"
              "create FillColor32bpp clear { screen = tile color = const ( 9 , 8 , 7 ) }\n"
              "create FillLayer32bpp tiles { source = tile }\n"
              "play clear 0 1 0 1 0\nplay tiles 0 1 0 1 1\nwait 0.2\nend\n");
    RunResult run = runDemoplayer(dir.path(), environment);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_TRUE(logHasInOrder({"message : end of demo", "max used 64k Slots = 0", "max used Screen Slots = 0"}));
  }
  // Each pooled size asks an empty pool and ends the run with its message,
  // the next line naming the config.txt key to raise.
  const struct {
    // The size and depth decide which pool is asked: 256 * 256 pixels of 4 bytes are 256K, of 1
    // byte 64K, and 64 by 40 asks for a screen slot. The first two share one key, as both draw on
    // the 64K slots.
    const char* layer;
    const char* message;
    const char* key;
  } pooled[] = {
      {"Layer32bpp t = size 256 256", "LayerManager::findEmptySlots256K : Out of empty slots", "max_64k_slots"},
      {"Layer8bpp t = size 256 256", "LayerManager::findEmptySlots64K : Out of empty slots", "max_64k_slots"},
      {"Layer8bpp t = size 64 40", "LayerManager::findEmptyScreenSlot : Out of empty slots", "max_screen_slots"},
  };
  for (const auto& c : pooled) {
    ScopedDemoDir dir;
    writeEmptyPoolConfig();
    writeFile("main.txt", std::string("create ") + c.layer + "\nend\n");
    RunResult run = runDemoplayer(dir.path(), environment);
    EXPECT_EQ(run.exitStatus, 1) << c.layer;
    EXPECT_NE(run.standardError.find(std::string("demoplayer: ") + c.message + "\ndemoplayer: raise " + c.key +
                                     " in config.txt, now 0; while reading the command at line 1 of main.txt\n"),
              std::string::npos)
        << run.standardError;
  }
}

// A capture folder that does not exist yet is made with its parents (frames and
// the music both land in it); one that cannot be made ends the run at once.
TEST_F(Player, CaptureFolderIsMadeWhenMissing) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("main.txt", "wait 99999\n");
  const std::string capture = dir.path() + "/not/there/yet";
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=3", "DEMOPLAYER_CAPTURE=" + capture});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // Three frames are numbered 0 to 2, so this checks the first, the last and the sound.
  for (const char* name : {"/frame-000000.png", "/frame-000002.png", "/audio.wav"})
    EXPECT_TRUE(std::filesystem::is_regular_file(capture + name)) << name;

  // A plain file as the parent makes creating the folder fail whatever the user's permissions are.
  writeFile("blocker", "a file where a folder would go\n");
  run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=3", "DEMOPLAYER_CAPTURE=" + dir.path() + "/blocker/frames"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.standardError.find("could not make capture folder " + dir.path() + "/blocker/frames"), std::string::npos)
      << run.standardError;
}

// Script and file text quoted on standard error has its control bytes
// escaped; the log keeps them as they are.
TEST_F(Player, ControlBytesAreEscapedOnStandardError) {
  ScopedDemoDir dir;
  writeSmallConfig();
  // The literal is split after \x1b because a hex escape takes in every hex digit that follows,
  // and c is one. The blank ends the keyword, so "end" is not part of the message.
  writeFile("main.txt", "\x1b" "c\x07\x7f\x01 end\n");
  RunResult run = runDemoplayer(dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  // Compared as a whole, so nothing else may be printed. The doubled backslashes stand for the
  // visible text \x1b, not for the byte.
  EXPECT_EQ(run.standardError,
            "demoplayer: line 1 of main.txt: command interpreter : unknow keyword : \\x1bc\\x07\\x7f\\x01\n");
  EXPECT_TRUE(logHasException("line 1 of main.txt: command interpreter : unknow keyword : \x1b" "c\x07\x7f\x01"));

  // Here the control byte is in a folder name from the environment, not in a script, and must be
  // escaped all the same.
  writeFile("blocker\x1b[2J", "a file where a folder would go\n");
  run = runDemoplayer(dir.path(), {"DEMOPLAYER_FRAMES=1", "DEMOPLAYER_CAPTURE=" + dir.path() + "/blocker\x1b[2J/frames"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError.find('\x1b'), std::string::npos) << run.standardError;
  EXPECT_NE(run.standardError.find("could not make capture folder " + dir.path() + "/blocker\\x1b[2J/frames"),
            std::string::npos)
      << run.standardError;
}

// Bytes from 0x80 up reach standard error escaped where they are no valid
// UTF-8 or a C1 control (U+009B is the 8-bit CSI); other UTF-8 text passes.
// The log keeps them as they are.
TEST_F(Player, EightBitAndC1ControlsAreEscapedOnStandardError) {
  ScopedDemoDir dir;
  writeSmallConfig();
  // Four cases in one keyword: C2 9B is valid UTF-8 for U+009B (2 * 64 + 27 = 155), a lone 9B is
  // not valid, FF never occurs in UTF-8, and C3 A9 is an ordinary letter. The literal is split
  // where a hex digit follows an escape.
  const std::string token = "\xc2\x9b" "2J\x9b" "31m\xff\xc3\xa9";
  writeFile("main.txt", token + " end\n");
  RunResult run = runDemoplayer(dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  // The control is escaped byte by byte, as \xc2\x9b, while the last two bytes are expected raw.
  EXPECT_EQ(run.standardError,
            "demoplayer: line 1 of main.txt: command interpreter : unknow keyword : \\xc2\\x9b2J\\x9b31m\\xff\xc3\xa9\n");
  EXPECT_TRUE(logHasException("line 1 of main.txt: command interpreter : unknow keyword : " + token));
}
