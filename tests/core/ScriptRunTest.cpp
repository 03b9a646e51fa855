// Whole runs of the player over a script, through the built binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/LogStream.h"
#include "support/ImageFiles.h"
#include "support/TestSupport.h"

TEST(ScriptRun, TheTimelineLogsItsCommands) {
  ScopedDemoDir dir;
  writeFile("sub.txt", "create Float g = pivot 1\nwait 999999");
  RunResult run = runScript(dir,
                            "create Float f = linear [ 0 , 10 , 1 ]\n"
                            "create Interpreter sub { filename = \"sub.txt\" }\n"
                            "play sub 0 1 0 1 0\n"
                            "wait 0.1\n"
                            "modify f [ 0 , 20 , 1 ]\n"
                            "destroy f\n"
                            "play sub 0 0.05 0 1 0\n"
                            "end\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"Interpretation of main.txt : ", kDashLine, "", "create resource f - type is Float",
                             "create resource sub - type is Interpreter", "", "waitTime : 0.1", kDashLine, "",
                             "create resource g - type is Float", "modify resource f", "destroy resource: f",
                             "play once (deadline miss): sub at time 0.05", "", kDashLine, "message : end of demo"}));
}

// An int given with an exponent reads the digits before it, and the run
// goes on; the log names the token, its line and the parameter.
TEST(ScriptRun, AnIntThatDropsAnExponentIsLogged) {
  ScopedDemoDir dir;
  RunResult run = runScript(dir, "create FillColor32bpp ground {\n  render = const 1e9 }\nplay ground 0 1 0 1 0\nwait 0.1\nend\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"create resource ground - type is FillColor32bpp",
                             "line 2 of main.txt: the int token '1e9' is read as 1, dropping its fraction or exponent, "
                             "for parameter render",
                             "message : end of demo"}));
}

TEST(ScriptRun, FailuresEndTheRunWithTheirTexts) {
  struct Case {
    std::string mainText;
    std::string message;
  } cases[] = {
      {"create Float f = pivot 1\n"
       "create Interpreter sub { framerate = f }\n"
       "destroy f\nend\n",
       "Repository::destroy: can not destroy f: at least one Parameter currently reference this symbol"},
      {"create Foo x end\n", "line 1 of main.txt: Repository::create: unknow resource type : Foo"},
      {"wait 0\nfoo\n", "line 2 of main.txt: command interpreter : unknow keyword : foo"},
  };
  for (const Case& c : cases) {
    ScopedDemoDir dir;
    writeFile("script.txt", "wait 999999");
    RunResult run = runScript(dir, c.mainText);
    EXPECT_EQ(run.exitStatus, 1) << c.mainText;
    EXPECT_TRUE(logHasException(c.message));
  }
}

// An error that names no place of its own is followed, on standard error,
// in the log and in the error box, by a line naming the command and the
// effect where it happened; one that begins with its position gets none.
TEST(ScriptRun, ErrorsSayWhereTheyHappened) {
  const std::string kMaterial = "create Material m\n";
  const struct {
    std::string mainText, subText, message, place;
  } cases[] = {
      {"create Layer32bpp ball = bal.pcx\nend\n", "", "Could not open file bal.pcx on disk",
       "while reading the command at line 1 of main.txt"},
      {kMaterial + "create SetMaterial look { material = m style = \"texture32bpp\" }\nplay look 0 10 0 1 0\n", "",
       "Repository::aquire: resource not found : default_layer_symbol",
       "for parameter map32bpp, left at its default; "
       "in effect look (SetMaterial), played at line 3 of main.txt, created at line 2 of main.txt"},
      {kMaterial + "\nexecute SetMaterial { material = m style = \"gouraudTexture\" }\n", "",
       "wrong Material::style keyword : gouraudTexture", "in an unnamed effect (SetMaterial), executed at line 3 of main.txt"},
      {"create Zbuffer zbuffer = 8 8\ncreate ScenePlayerZbuffer32bpp scene {}\nwait 0.05\nplay scene 0 10 0 1 0\n", "",
       "wrong Layer dimensions when aquiring zbuffer",
       "for parameter zbuffer, left at its default; in effect scene (ScenePlayerZbuffer32bpp), played at line 4 of main.txt, created at line 2 of main.txt"},
      // In a sub-script: its own line, then the Interpreter that runs it.
      {"create Interpreter sub { filename = \"sub.txt\" }\nplay sub 0 10 0 1 0\n",
       kMaterial + "create SetMaterial look { material = m style = \"gouraudTexture\" }\nplay look 0 10 0 1 0\n",
       "wrong Material::style keyword : gouraudTexture",
       "in effect look (SetMaterial), played at line 3 of sub.txt, created at line 2 of sub.txt; "
       "in effect sub (Interpreter), played at line 2 of main.txt, created at line 1 of main.txt"},
      {"\nexecute Interpreter { filename = \"sub.txt\" }\n", "create Layer32bpp ball = bal.pcx\n",
       "Could not open file bal.pcx on disk",
       "while reading the command at line 1 of sub.txt; in an unnamed effect (Interpreter), executed at line 2 of main.txt"},
      // Already positioned: no second position.
      {"wait 0\nPlay\n", "", "line 2 of main.txt: command interpreter : unknow keyword : Play", ""},
      // A quoted text left open runs on to the next quote: the fault after it
      // is followed by the lines where that quoted text opened and closed.
      {"create Layer32bpp glyphs = police.pcx\n"
       "create PutString32bpp t { police = glyphs string = \"HELLO }\n"
       "create FillColor32bpp g { }\n"
       "create Interpreter p { filename = \"p.txt\" }\n",
       "", "line 4 of main.txt: Modifier::create: parameter not declared :p.txt",
       "the quoted text opened by '\"' at line 2 of main.txt is closed only at line 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mainText);
    ScopedDemoDir dir;
    if (!c.subText.empty()) writeFile("sub.txt", c.subText);
    RunResult run = runScript(dir, c.mainText);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "demoplayer: " + c.message + "\n" + (c.place.empty() ? "" : "demoplayer: " + c.place + "\n"));
    const std::vector<std::string> log = readLines("logfile.txt");
    const auto at = std::find(log.begin(), log.end(), "exception : " + c.message);
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    // The line after the message is the place, or the pool statistics' empty line.
    EXPECT_EQ(*(at + 1), c.place);
  }
}

// A line break inside a quoted text is one character, whatever the file's
// line ends, and a "#" comment inside the quotes takes only itself: each
// character of PutString32bpp's string takes one cell, a line break a blank
// one. Glyphs 4 x 4 (A red, B green, C blue, D white) at x = -0.75 with an
// advance of (4 + 8) / 64 = 0.1875: cell k covers columns 6 + 6k .. 9 + 6k
// and screen rows 18..21 (display rows 22..25).
TEST(ScriptRun, AQuotedLineBreakTakesOneCellWhateverTheLineEnds) {
  ColorTable colors{};
  colors[1] = 0xFF0000;
  colors[2] = 0x00FF00;
  colors[3] = 0x0000FF;
  colors[4] = 0xFFFFFF;
  std::vector<uint8_t> sheet(4 * 4 * 36, 0);
  for (size_t i = 0; i < 4 * 4 * 4; ++i) sheet[i] = static_cast<uint8_t>(1 + i / 16);  // glyphs A to D
  const uint32_t kCells[] = {0xFF0000, 0x00FF00, 0, 0x0000FF, 0xFFFFFF, 0};  // A B, the line break, C D, nothing
  for (const char* quoted : {"\"AB\nCD\"", "\"AB#dropped\nCD\""})
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
      std::string text = std::string("create Layer32bpp glyphs = glyphs.pcx\n"
                                     "create PutString32bpp t { police = glyphs position = const ( -0.75 , 0 ) "
                                     "spaces = const 8 string = ") + quoted + " }\nplay t 0 10 0 1 0\nwait 99999\n";
      std::string main;
      for (char c : text) main += c == '\n' ? std::string(lineEnd) : std::string(1, c);
      SCOPED_TRACE(testing::PrintToString(main));
      ScopedDemoDir dir;
      writeSmallConfig("NOSOUND\n");
      writeBytes("glyphs.pcx", pcxFile(4, 4 * 36, sheet, colors));
      writeFile("main.txt", main);
      RunResult run = runCapturingFrames(dir, 2);
      ASSERT_EQ(run.exitStatus, 0) << run.standardError;
      const PngImage frame = readCapturedFrame(1);
      ASSERT_EQ(frame.width, 64);
      for (int cell = 0; cell < 6; ++cell)
        for (int x = 6 + 6 * cell; x < 10 + 6 * cell; ++x)
          for (int y = 22; y < 26; ++y) EXPECT_EQ(frame.at(x, y), kCells[cell]) << "cell " << cell << " at " << x << ", " << y;
    }
}

// A main.txt without a command plays nothing until Escape (here from
// DEMOPLAYER_FRAMES), and says so once, on standard error and in the log.
// Blanks, line breaks and comments hold no command; after a last command they
// end the text there, so a main.txt without `end` plays on until Escape.
TEST(ScriptRun, AScriptWithoutCommandSaysSo) {
  const std::string kLine = "main.txt holds no command";
  const struct {
    std::string mainText;
    int exitStatus;
    std::string standardError;
  } cases[] = {
      {"", 0, "demoplayer: " + kLine + "\n"},
      {"# a comment with no line break", 0, "demoplayer: " + kLine + "\n"},
      {"<a <nested> comment>", 0, "demoplayer: " + kLine + "\n"},
      {"wait 99999\n", 0, ""},
      {"# a comment\n", 0, "demoplayer: " + kLine + "\n"},
      {"\n \t\n\n", 0, "demoplayer: " + kLine + "\n"},
      {"<a comment>\n# and another\n", 0, "demoplayer: " + kLine + "\n"},
      {"wait 0\n", 0, ""},
      {"create Float f = pivot 1\n# the last command is above\n\n", 0, ""},
      {"wait 0\n}\n", 1, "demoplayer: line 2 of main.txt: command interpreter : unknow keyword : }\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mainText);
    ScopedDemoDir dir;
    writeSmallConfig();
    writeFile("main.txt", c.mainText);
    RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=100", "DEMOPLAYER_FRAMES=20"});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.standardError;
    EXPECT_EQ(run.standardError, c.standardError);
    const bool holdsNone = c.standardError.find(kLine) != std::string::npos;
    const std::vector<std::string> log = readLines("logfile.txt");
    EXPECT_EQ(std::count(log.begin(), log.end(), kLine), holdsNone ? 1 : 0);
    if (holdsNone) {
      EXPECT_TRUE(logHasInOrder({"Interpretation of main.txt : ", kDashLine, "", kLine, "", kDashLine,
                                 "message : exit by user (escape key)"}));
    }
  }
}

TEST(ScriptRun, ArchiveModeFindsMainTxtWhateverItsCase) {
  ScopedDemoDir dir;
  writeZip("demo.zip", {{"MAIN.TXT", "wait 0.02 end"}, {"police.pcx", glyphSheetBytes()}});
  RunResult run = runScript(dir, "", "ARCHIVE demo.zip");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"waitTime : 0.02", "message : end of demo"}));
}

TEST(ScriptRun, DocumentationWritesTheManual) {
  ScopedDemoDir dir;
  RunResult run = runScript(dir, "end\n", "DOCUMENTATION\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  std::string manual = readFile("reference_manual.txt");
  std::string dashes = kDashLine;
  std::string start = "Repository : registered resources listing :\n" + dashes + "\n\n";
  std::string end = "\n\nEnd of Repository resources-listing\n" + dashes + "\n\n";
  EXPECT_EQ(manual.substr(0, start.size()), start);
  ASSERT_GE(manual.size(), end.size());
  EXPECT_EQ(manual.substr(manual.size() - end.size()), end);
  EXPECT_NE(manual.find("\n\nInterpreter -> Effect: execute a subscript of a demo\n"
                        "  parameters :\n"
                        "\n"
                        "  - filename : initializer : script to execute\n"
                        "    default string = script.txt\n"
                        "\n"
                        "  - framerate : usefull for frame dependent effects (motion blur, feedback, ...)\n"
                        "    default value = 9999, range = [0,9999]\n"
                        "\n\n\n"),
            std::string::npos);
}

TEST(ScriptRun, AManualThatCannotBeOpenedIsSkipped) {
  ScopedDemoDir dir;
  std::filesystem::create_directory("reference_manual.txt");
  RunResult run = runScript(dir, "end\n", "DOCUMENTATION\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"Interpretation of main.txt : ", "message : end of demo"}));
}

// A UTF-8 byte-order mark at the start of config.txt, main.txt or a
// sub-script is passed over; lines may end in a lone CR; a construct left
// open at the end, or a command cut short, ends the run with exit status 1.
TEST(ScriptRun, MarksLineEndsAndTheEndOfTheText) {
  const std::string kMark = "\xEF\xBB\xBF";
  const struct {
    bool markedConfig;
    std::string mainText, subText;
    int exitStatus;
    std::string standardError;
    std::string logLine;
  } cases[] = {
      {true, "wait 0.02 end\n", "", 0, "", "message : end of demo"},
      {false, kMark + "create Float f = pivot 1\nend\n", "", 0, "", "create resource f - type is Float"},
      {false, "execute Interpreter { filename = \"sub.txt\" }\nend\n", kMark + "create Float g = pivot 1\n", 0, "",
       "create resource g - type is Float"},
      {false, "# old Mac lines\rcreate Float f = pivot 1\rwait 0.02\rend\r", "", 0, "", "message : end of demo"},
      {false, "wait 0\r\rbogus\r", "", 1, "demoplayer: line 3 of main.txt: command interpreter : unknow keyword : bogus\n", ""},
      {false, "wait 0.02 <a note\nend\n", "", 1,
       "demoplayer: line 1 of main.txt: the comment opened by '<' is not closed before the end of the text\n", ""},
      {false, "create FillColor32bpp g { }\nplay g 0 10 0", "", 1,
       "demoplayer: line 2 of main.txt: the text ends inside the command play\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.mainText));
    ScopedDemoDir dir;
    writeSmallConfig("DOCUMENTATION");
    if (c.markedConfig) writeFile("config.txt", kMark + readFile("config.txt"));
    if (!c.subText.empty()) writeFile("sub.txt", c.subText);
    writeFile("main.txt", c.mainText);
    RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=100", "DEMOPLAYER_FRAMES=20"});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.standardError;
    EXPECT_EQ(run.standardError, c.standardError);
    // The flag word after the marked keys is read.
    EXPECT_TRUE(std::filesystem::exists("reference_manual.txt"));
    if (!c.logLine.empty()) {
      EXPECT_TRUE(logHasInOrder({"Interpretation of main.txt : ", c.logLine}));
    }
  }
}
