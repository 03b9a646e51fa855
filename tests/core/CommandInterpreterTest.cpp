#include "core/CommandInterpreter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <span>

#include "core/Interpreter.h"
#include "platform/StopSignals.h"
#include "support/ScriptFixture.h"

namespace {
// The message and the context line of the error a script's steps raise.
std::pair<std::string, std::string> failureOf(CommandInterpreter& t) {
  try {
    for (float time : {0.0f, 1.0f, 2.0f}) t.step(time);
  } catch (const error& e) {
    return {e.message, e.context};
  } catch (const std::string& text) {
    return {text, ""};
  }
  return {"(no error)", ""};
}

// `text` with its line feeds made `lineEnd` and each "@" made `suffix`, so
// that every script names its own resources.
std::string scriptText(const std::string& text, const std::string& lineEnd, const std::string& suffix) {
  std::string out;
  for (char c : text) out += c == '\n' ? lineEnd : c == '@' ? suffix : std::string(1, c);
  return out;
}

// Where a faulty command stands in its script: the text before it, the text
// after it, and the line it is on.
struct Placement {
  const char* before;
  const char* after;
  int line;
};
constexpr Placement kFirstLine{"", "\nwait 999999\n", 1};
constexpr Placement kMiddle{"wait 0 waitframe\n\n# a comment\n<a\ncomment>\n", "\nwait 999999\n", 6};
constexpr Placement kLastLine{"wait 0\n", "\n", 2};
constexpr Placement kLastLineWithoutLineBreak{"wait 0\n", "", 2};
constexpr Placement kAfterBlanksAndComments{"\n\n# a comment\n  <a <nested>\ncomment>\n", "  # the end\n\n", 6};
constexpr Placement kEveryPlacement[] = {kFirstLine, kMiddle, kLastLine, kLastLineWithoutLineBreak, kAfterBlanksAndComments};
constexpr Placement kAtTheEnd[] = {kLastLine, kLastLineWithoutLineBreak, kAfterBlanksAndComments};
const char* const kLineEnds[] = {"\n", "\r\n", "\r"};

class TimelineTest : public ScriptFixture {
 protected:
  CommandInterpreter& timeline(const std::string& text, const std::string& name = "main.txt") {
    writeFile(name, text);
    timelines_.push_back(std::make_unique<CommandInterpreter>(name));
    return *timelines_.back();
  }
  // Ends with "wait 999999" so the script stops reading without an error.
  static std::string probes(const std::string& names) {
    std::string text;
    for (char name : names) text += std::string("create Probe ") + name + " { label = \"" + name + "\" }\n";
    return text;
  }
  // check(timeline, placement, file name) for `command` at each of the
  // placements, in each kind of line end; "@" in the command is made a
  // number of its own each time.
  template <class Check>
  void forEachPlacement(std::span<const Placement> placements, const std::string& command, Check check) {
    for (const Placement& at : placements)
      for (const char* lineEnd : kLineEnds) {
        const std::string number = std::to_string(placed_++);
        const std::string text = scriptText(at.before + command + at.after, lineEnd, number);
        SCOPED_TRACE(testing::PrintToString(text));
        const std::string name = "p" + number + ".txt";
        check(timeline(text, name), at, name);
      }
  }
  std::string endTextOf(CommandInterpreter& t, float time) {
    try {
      t.step(time);
    } catch (const std::string& text) {
      return text;
    }
    return "(no end)";
  }
  void TearDown() override {
    timelines_.clear();
    ScriptFixture::TearDown();
  }

 private:
  std::vector<std::unique_ptr<CommandInterpreter>> timelines_;
  int placed_ = 0;
};
}  // namespace

namespace {
// An effect whose execution is a stop signal arriving in the middle of a step.
class RaiseStopEffect final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "raises SIGTERM";
  void execute(float) override { raise(SIGTERM); }
};

// The stop signals noted for the scope's life, as the player notes them.
struct CaughtStopSignals {
  CaughtStopSignals() { catchStopSignals(); }
  ~CaughtStopSignals() { resetStopSignalsForTests(); }
};
}  // namespace

// A stop signal caught inside a step ends the run before the next entry is
// executed or the next command read, so no frame is deaf to it however much
// it holds.
TEST_F(TimelineTest, AStopSignalEndsAStepBeforeTheNextEntryOrCommand) {
  repository().registerResource("RaiseStop",
                                std::make_unique<TableAllocator>(effectType<RaiseStopEffect>("RaiseStop")));
  const struct {
    const char* probe;
    const char* text;
    int liveEntries;  // when the signal ends the step
  } cases[] = {
      {"a", "create RaiseStop stop { } play stop 0 10 0 1 0 play a 0 10 0 1 1 wait 999999", 2},  // between two entries
      {"b", "execute RaiseStop { } play b 0 10 0 1 0 wait 999999", 0},                            // between two commands
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CaughtStopSignals signals;
    CommandInterpreter& t = timeline(probes(c.probe) + c.text, std::string(c.probe) + ".txt");
    EXPECT_EQ(endTextOf(t, 0.0f), "exit by signal (SIGTERM)");
    EXPECT_TRUE(executedLabels().empty());
    EXPECT_EQ(t.count(), c.liveEntries);
  }
}

TEST_F(TimelineTest, PlayReadOnTimeExecutesOnTheSameStep) {
  CommandInterpreter& t = timeline(probes("x") + "play x 0 10 0 1 0 wait 999999");
  t.step(5.0f);
  EXPECT_EQ(executedValues(), std::vector<float>{5.0f});
  t.step(7.5f);
  EXPECT_EQ(executedValues(), (std::vector<float>{5.0f, 7.5f}));
  t.step(10.0f);
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(executedValues().size(), 2u);
}

TEST_F(TimelineTest, DeadlineMissExecutesOnceAtTheEnd) {
  CommandInterpreter& t = timeline(probes("x") + "play x 0 10 0 1 0 wait 999999");
  t.step(12.0f);
  EXPECT_EQ(executedValues(), std::vector<float>{10.0f});
  EXPECT_EQ(t.count(), 0);
  EXPECT_TRUE(logHas("play once (deadline miss): x at time 10"));
}

TEST_F(TimelineTest, ValuesFollowRateAndBase) {
  CommandInterpreter& t = timeline(probes("ab") + "play a 1 10 3 0 0 play b 1 10 2 -2 1 wait 999999");
  t.step(2.0f);
  t.step(4.0f);
  EXPECT_EQ(executedLabels(), (std::vector<std::string>{"a", "b", "a", "b"}));
  EXPECT_EQ(executedValues(), (std::vector<float>{3.0f, 0.0f, 3.0f, -4.0f}));
}

TEST_F(TimelineTest, LowerOrderFirstEqualOrdersInTableOrder) {
  CommandInterpreter& t = timeline(probes("abc") + "play a 0 10 0 1 1 play b 0 10 0 1 1 play c 0 10 0 1 0 wait 999999");
  t.step(1.0f);
  EXPECT_EQ(executedLabels(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(t.activeCount(), 3);
}

TEST_F(TimelineTest, EntriesStartLater) {
  CommandInterpreter& t = timeline(probes("a") + "play a 2 10 0 1 0 wait 999999");
  t.step(1.0f);
  EXPECT_TRUE(executedValues().empty());
  EXPECT_EQ(t.count(), 1);
  t.step(2.0f);
  EXPECT_EQ(executedValues(), std::vector<float>{0.0f});
}

TEST_F(TimelineTest, DroppingMovesTheLastEntryIntoThePlace) {
  CommandInterpreter& t = timeline(probes("abc") + "play a 0 1 0 1 0 play b 0 10 0 1 0 play c 0 10 0 1 0 wait 999999");
  t.step(0.5f);
  ASSERT_EQ(t.count(), 3);
  t.step(1.0f);
  ASSERT_EQ(t.count(), 2);
  EXPECT_EQ(t.entry(0).name, "c");
  EXPECT_EQ(t.entry(1).name, "b");
  ProbeEffect::log().clear();
  t.step(2.0f);
  EXPECT_EQ(executedLabels(), (std::vector<std::string>{"c", "b"}));
}

TEST_F(TimelineTest, AnEntryEndingBeforeItStartsIsNeverExecuted) {
  CommandInterpreter& t = timeline(probes("a") + "play a 5 2 0 1 0 wait 999999");
  t.step(1.0f);
  EXPECT_EQ(t.count(), 1);
  t.step(3.0f);
  EXPECT_EQ(t.count(), 0);
  EXPECT_TRUE(executedValues().empty());
}

TEST_F(TimelineTest, WaitStopsReadingUntilItsTime) {
  CommandInterpreter& t = timeline(probes("ab") + "wait 3 play a 0 10 0 1 0 wait 1 play b 0 10 0 1 0 wait 999999");
  t.step(1.0f);
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(t.waitTime(), 3.0f);
  t.step(2.9f);
  EXPECT_EQ(t.count(), 0);
  t.step(3.0f);
  EXPECT_EQ(t.count(), 2);  // "wait 1" read at 3 does not stop
  std::vector<std::string> lines = logLines();
  auto at = std::find(lines.begin(), lines.end(), "waitTime : 3");
  ASSERT_NE(at, lines.end());
  ASSERT_GE(at - lines.begin(), 1);
  EXPECT_EQ(*(at - 1), "");
  EXPECT_EQ(*(at + 1), kDashLine);
  EXPECT_EQ(*(at + 2), "");
}

TEST_F(TimelineTest, WaitframeResumesAtTheNextStep) {
  CommandInterpreter& t = timeline(probes("a") + "waitframe play a 0 10 0 1 0 wait 999999");
  t.step(1.0f);
  EXPECT_EQ(t.count(), 0);
  t.step(1.0f);
  EXPECT_EQ(t.count(), 1);
}

TEST_F(TimelineTest, HowAScriptEnds) {
  EXPECT_EQ(endTextOf(timeline("end\n", "a.txt"), 0.0f), "end of demo");
  EXPECT_EQ(errorOf([&] { timeline("wait 0 \"", "f.txt").step(0.0f); }),  // a delimiter at the end is a token
            "line 1 of f.txt: command interpreter : unknow keyword : \"");
  EXPECT_EQ(errorOf([&] { timeline("wait 0 Play", "c.txt").step(0.0f); }),
            "line 1 of c.txt: command interpreter : unknow keyword : Play");
  EXPECT_EQ(errorOf([&] { timeline("wait 0\nPlay\n\n", "g.txt").step(0.0f); }),
            "line 2 of g.txt: command interpreter : unknow keyword : Play");
  CommandInterpreter& last = timeline("wait 999999\n", "d.txt");
  last.step(0.0f);
  last.step(1.0f);
  CommandInterpreter& tight = timeline("wait 0", "e.txt");  // the last character ends the command
  tight.step(0.0f);
  tight.step(1.0f);
}

// Whatever follows the last command, blanks, line breaks or comments, the text
// ends there as it does when its last character ends the command: the step
// reads no further token, and neither does any later one.
TEST_F(TimelineTest, BlanksAndCommentsAfterTheLastCommandEndTheText) {
  const char* const kTails[] = {
      "",          "\n",          " \t\r\n\n", "# the end",     "# the end\n", "\n# the end",
      "<the end>", "<the\nend>\n", "\n<the <nested> end>", " #",         "\n<a>\n#b\n\n",
  };
  int n = 0;
  for (const char* tail : kTails) {
    SCOPED_TRACE(testing::PrintToString(std::string(tail)));
    ProbeEffect::log().clear();
    const std::string name = "p" + std::to_string(n++);
    CommandInterpreter& t = timeline("create Probe " + name + " {}\nplay " + name + " 0 10 0 1 0" + tail, name + ".txt");
    EXPECT_EQ(errorOf([&] {
      t.step(1.0f);
      t.step(2.0f);
    }),
              "(no error)");
    EXPECT_EQ(executedValues(), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_FALSE(t.endedWithoutCommand());
  }
}

// A text with no command at all, only blanks, line breaks or comments, holds
// no command; one with a stray word still fails on it.
TEST_F(TimelineTest, ATextOfBlanksAndCommentsHoldsNoCommand) {
  const struct {
    const char* text;
    bool holdsNone;
  } cases[] = {
      {"", true}, {"\n", true}, {" \t\n\n", true}, {"# only\n", true}, {"<only>\n\n", true}, {"\n# x\n<y>", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    CommandInterpreter& t = timeline(c.text, "n" + std::to_string(n++) + ".txt");
    EXPECT_EQ(errorOf([&] { t.step(0.0f); }), "(no error)");
    EXPECT_EQ(t.endedWithoutCommand(), c.holdsNone);
  }
  EXPECT_EQ(errorOf([&] { timeline("\n# x\nstray\n# y\n", "w.txt").step(0.0f); }),
            "line 3 of w.txt: command interpreter : unknow keyword : stray");
}

// A sub-script that creates shared resources and ends, saved with a line
// break at its end, runs whole under the execute command.
TEST_F(TimelineTest, AnExecutedSubScriptEndsAfterItsLastCommand) {
  writeFile("shared.txt", "create Probe shared { label = \"s\" }\n# done\n");
  CommandInterpreter& t = timeline("execute Interpreter { filename = \"shared.txt\" }\nplay shared 0 10 0 1 0\n");
  EXPECT_EQ(errorOf([&] { t.step(3.0f); }), "(no error)");
  EXPECT_EQ(executedLabels(), std::vector<std::string>{"s"});
}

TEST_F(TimelineTest, ADestroyedEffectFailsAtItsNextExecution) {
  CommandInterpreter& t = timeline(probes("a") + "play a 0 10 0 1 0 wait 1 destroy a wait 999999");
  t.step(0.0f);
  EXPECT_EQ(errorOf([&] { t.step(1.0f); }), "Repository::aquire: resource not found : a");
}

TEST_F(TimelineTest, PlayBeyondTheTableIsAPositionedError) {
  std::string text = probes("a");
  for (int i = 0; i < CommandInterpreter::kMaxEntries; ++i) text += "play a 0 10 0 1 0\n";
  text += "play a 0 1 0 1 0\n";  // a deadline miss at 5 needs no place
  text += "play a 0 10 0 1 0\n";
  CommandInterpreter& t = timeline(text);
  EXPECT_EQ(errorOf([&] { t.step(5.0f); }),
            "line 131 of main.txt: command interpreter : too many live play entries (at most 128) : a");
  EXPECT_EQ(t.count(), 128);
  EXPECT_TRUE(logHas("play once (deadline miss): a at time 1"));
}

TEST_F(TimelineTest, CommandsActOnTheRepository) {
  CommandInterpreter& t = timeline(
      "create Float f = pivot 1 modify f 2 execute Probe { label = \"e\" amount = f } destroy f wait 999999");
  t.step(0.0f);
  EXPECT_EQ(repository().find("f"), nullptr);
  ASSERT_EQ(ProbeEffect::log().size(), 1u);
  EXPECT_EQ(ProbeEffect::log()[0].amount, 2.0f);
}

// The Interpreter effect.

TEST_F(TimelineTest, InterpreterStepsItsScriptAtItsOwnValue) {
  writeFile("sub.txt", probes("s") + "play s 0 100 0 1 0 wait 999999");
  CommandInterpreter& t = timeline("create Interpreter i { filename = \"sub.txt\" } play i 1 100 10 2 0 wait 999999");
  t.step(2.0f);  // i at 12: s at 12
  t.step(3.0f);  // i at 14
  EXPECT_EQ(executedValues(), (std::vector<float>{12.0f, 14.0f}));
}

TEST_F(TimelineTest, InterpreterFramerateCases) {
  create("Probe s {}");
  writeFile("sub.txt", "play s 0 100 0 1 0 wait 999999");
  struct Case {
    const char* framerate;
    std::vector<float> values;  // values the Interpreter is executed with
    std::vector<float> stepped;
  } cases[] = {
      {"9999", {0.0f, 0.0f, 0.001f, 0.00105f}, {0.0f, 0.001f}},
      {"25", {0.0f, 0.02f, 0.04f, 0.0801f, 0.1f, 0.1202f}, {0.0f, 0.0801f, 0.1202f}},
      {"0", {0.0f, 1.0f, 50.0f}, {}},
      {"9999", {5.0f, 4.0f, 5.0f, 5.01f}, {5.0f, 5.01f}},  // backwards: waits until past the last step
      {"1", {-0.5f, 0.5f, 0.6f}, {0.5f}},                   // first step needs more than period - 1.0
  };
  int n = 0;
  for (const Case& c : cases) {
    ProbeEffect::log().clear();
    std::string name = "i" + std::to_string(n++);
    create("Interpreter " + name + " { filename = \"sub.txt\" framerate = const " + c.framerate + " }");
    Modifier& effect = repository().aquire<Modifier>(name);
    for (float v : c.values) effect.execute(v);
    EXPECT_EQ(executedValues(), c.stepped) << c.framerate;
  }
}

TEST_F(TimelineTest, InterpreterPeriodIsFixedAtCreation) {
  writeFile("sub.txt", "wait 999999");
  create("Float rate = pivot 4");
  create("Interpreter i { filename = \"sub.txt\" framerate = rate }");
  repository().modify(script("i { framerate = const 1 }"));
  const Interpreter& i = static_cast<Interpreter&>(repository().aquire<Modifier>("i"));
  EXPECT_EQ(i.period(), 0.25f);
  EXPECT_EQ(i.lastTime(), -1.0f);
  EXPECT_EQ(errorOf([&] { repository().modify(script("i { filename = \"x.txt\" }")); }),
            "line 1 of s4.txt: Modifier::modify: parameter is an initializer :filename");
}

TEST_F(TimelineTest, InterpreterWithoutItsFileFailsInItsFactory) {
  EXPECT_EQ(errorOf([&] { create("Interpreter i {}"); }), "Could not open file script.txt on disk");
  EXPECT_EQ(repository().find("i"), nullptr);
}

TEST_F(TimelineTest, ASubScriptCannotDestroyTheInterpreterRunningIt) {
  writeFile("sub.txt", "destroy i wait 999999");
  CommandInterpreter& t = timeline("create Interpreter i { filename = \"sub.txt\" } play i 0 10 0 1 0 wait 999999");
  EXPECT_EQ(errorOf([&] { t.step(0.0f); }), "Repository::destroy: can not destroy i: this effect is currently executing");
  EXPECT_NE(repository().find("i"), nullptr);
}

TEST_F(TimelineTest, NestedScriptsAreBounded) {
  writeFile("self.txt", "execute Interpreter { filename = \"self.txt\" } wait 999999");
  CommandInterpreter& t = timeline("execute Interpreter { filename = \"self.txt\" } wait 999999");
  EXPECT_EQ(errorOf([&] { t.step(0.0f); }),
            "line 1 of self.txt: command interpreter : too many nested scripts (at most 16)");
  // Every level closed its file and was deleted on the way out.
  EXPECT_TRUE(repository().resources().empty());
}

// A script that plays its own Interpreter, directly or through another, is
// refused on the line of the play it is running, whatever the value it plays
// it at: at the value of the step running (once passed over in silence),
// past it, or once at the end of a deadline miss. The context names the
// plays on the way, the one that closes the loop first.
TEST_F(TimelineTest, AScriptCannotRunItselfAgainWhileRunning) {
  const struct {
    const char* subScript;
    const char* closingPlay;  // where the context starts
  } cases[] = {
      {"wait 0\nplay i 0 10 0 1 0\nwait 999999", "in effect i (Interpreter), played at line 2 of sub.txt"},
      {"wait 0\nplay i 0 10 5 1 0\nwait 999999", "in effect i (Interpreter), played at line 2 of sub.txt"},
      {"wait 0\nplay i 0 0 0 1 0\nwait 999999", "in effect i (Interpreter), played at line 2 of sub.txt"},
      {"wait 0\nplay j 0 10 0 1 0\nwait 999999", "in effect i (Interpreter), played at line 1 of other.txt"},
  };
  writeFile("other.txt", "play i 0 10 0 1 0 wait 999999");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subScript);
    repository().resetForTests();
    registerAllResources();
    writeFile("sub.txt", c.subScript);
    CommandInterpreter& t = timeline(
        "create Interpreter i { filename = \"sub.txt\" } create Interpreter j { filename = \"other.txt\" }\n"
        "play i 0 10 0 1 0 wait 999999");
    const auto [message, context] = failureOf(t);
    EXPECT_EQ(message, "line 2 of sub.txt: command interpreter : script is already running");
    EXPECT_EQ(context.rfind(c.closingPlay, 0), 0u) << context;
  }
}

// Every fault names the line of its token (here the line of the command),
// wherever the command stands and whatever ends the lines: LF, CRLF or a
// lone CR.
TEST_F(TimelineTest, AFaultNamesTheLineOfItsToken) {
  ScopedLayerManager layers;
  const struct {
    const char* command;
    std::string message;  // after "line <n> of <file>: "
  } cases[] = {
      {"bogus_keyword", "command interpreter : unknow keyword : bogus_keyword"},
      {"wait nan", "expecting a finite float, the token was 'nan'"},
      {"wait later", "expecting float, the token was 'later'"},
      {"waitframe 3", "command interpreter : unknow keyword : 3"},
      {"play ok 0 10 0 1 0 7", "command interpreter : unknow keyword : 7"},
      {"play ok 0 10 0 1 99999999999", "int out of range, the token was '99999999999'"},
      {"execute Layer32bpp = size 8 8", "Repository::execute: only Modifiers resources can be executed !"},
      {"create Layer32bpp l@ = size -4 4", "Layer32bpp : wrong layer size : -4 * 4"},
      {"create Float f@ = linear [ 1 , 2 ]", "expected token is ',' the token was ']'"},
      {"create Vector3 v@ = pivot ( 1 , 2 )", "expected token is ',' the token was ')'"},
      {"create Isosurface iso@ = 0 0.1", "Isosurface::Isosurface: grid size out of range (1 to 128) : 0"},
      {"create Probe p@ { nope = const 1 }", "Modifier::create: parameter not declared :nope"},
      {"create Probe p@ { amount = const 1 } modify p@ { label = \"x\" }", "Modifier::modify: parameter is an initializer :label"},
  };
  for (const auto& c : cases)
    forEachPlacement(kEveryPlacement, c.command, [&](CommandInterpreter& t, const Placement& at, const std::string& name) {
      EXPECT_EQ(failureOf(t).first, "line " + std::to_string(at.line) + " of " + name + ": " + c.message);
    });
}

// A command that the end of the text cuts short is refused on its line,
// saying so; one cut inside a "{", "[", "(", a quoted text or a "<" comment
// names what is open, on the line where it opened (and, inside a
// parameter's value, the parameter).
TEST_F(TimelineTest, TheEndOfTheTextInsideACommandIsNamed) {
  const struct {
    const char* command;
    int opened;  // the line of the opener, from the command's line
    std::string message;
    const char* parameter = nullptr;  // whose value the text ends in, given on the opener's line
  } cases[] = {
      {"play g 0 10 0", 0, "the text ends inside the command play"},
      {"wait", 0, "the text ends inside the command wait"},
      {"create Float", 0, "the text ends inside the command create"},
      {"create Probe p@ { amount = const 1 }", -99, ""},  // complete: no error
      {"create Float f@ = linear [ 0 , 1", 0, "the list opened by '[' is not closed before the end of the text"},
      {"create Vector2 v@ = pivot ( 1 ,", 0, "the parenthesis opened by '(' is not closed before the end of the text"},
      {"create Probe p@ {\namount = const 1", 0, "the block opened by '{' is not closed before the end of the text"},
      {"create Probe q@ { amount = const 1 }\ncreate Probe p@ {\nlabel = \"a\"", 1, "the block opened by '{' is not closed before the end of the text"},
      {"create Probe p@ { label = \"abc\ndef", 0, "the quoted text opened by '\"' is not closed before the end of the text",
       "label"},
      {"wait 1 <a note\n<nested> never closed", 0, "the comment opened by '<' is not closed before the end of the text"},
  };
  for (const auto& c : cases)
    forEachPlacement(kAtTheEnd, c.command, [&](CommandInterpreter& t, const Placement& at, const std::string& name) {
      const std::string expected =
          c.message.empty() ? "(no error)" : "line " + std::to_string(at.line + c.opened) + " of " + name + ": " + c.message;
      const std::string context = c.parameter ? std::string("for parameter ") + c.parameter + ", given at line " +
                                                    std::to_string(at.line + c.opened) + " of " + name
                                              : "";
      EXPECT_EQ(failureOf(t), std::make_pair(expected, context));
    });
}

// A fault that follows a quoted text of its command whose closing quote
// stands on a later line is followed by a line naming the two lines of that
// quoted text, wherever the command stands and whatever ends the lines; a
// quoted text holds its line break as one line feed. A quoted text on one
// line, or one across lines in an earlier command, adds nothing.
TEST_F(TimelineTest, AQuotedTextAcrossLinesBeforeAFaultIsNamed) {
  const struct {
    const char* command;
    std::string message;  // "{n}" stands for the command's line, "{n+k}" for a later one, "{F}" for the file
    std::string context;
  } cases[] = {
      {"create Probe a@ { label = \"HELLO }\ncreate Probe b@ { }\ncreate Probe c@ { label = \"p.txt\" }",
       "line {n+2} of {F}: Modifier::create: parameter not declared :p.txt",
       "the quoted text opened by '\"' at line {n} of {F} is closed only at line {n+2}"},
      {"create Interpreter i@ { filename = \"xa\nb.txt\" }", "Could not open file xa\nb.txt on disk",
       "the quoted text opened by '\"' at line {n} of {F} is closed only at line {n+1}; while reading the command at line {n} of {F}"},
      {"create Probe a@ { label = \"x }\nwait 0 \"\ncreate Float f@ = pivot 1",
       "line {n+2} of {F}: Modifier::create: parameter not declared :create",
       "the quoted text opened by '\"' at line {n} of {F} is closed only at line {n+1}; "
       "the block opened by '{' at line {n} of {F} is not closed before the command word create at line {n+2}"},
      {"create Probe a@ { label = \"x\" nope = const 1 }", "line {n} of {F}: Modifier::create: parameter not declared :nope", ""},
      {"create Probe a@ { label = \"x\ny\" }\ncreate Probe b@ { nope = const 1 }",
       "line {n+2} of {F}: Modifier::create: parameter not declared :nope", ""},
  };
  for (const auto& c : cases)
    forEachPlacement(kEveryPlacement, c.command, [&](CommandInterpreter& t, const Placement& at, const std::string& name) {
      auto filled = [&](std::string text) {
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{n}", std::to_string(at.line)},
                                          {"{n+1}", std::to_string(at.line + 1)},
                                          {"{n+2}", std::to_string(at.line + 2)},
                                          {"{F}", name}})
          for (size_t k = text.find(mark); k != std::string::npos; k = text.find(mark, k + value.size()))
            text.replace(k, mark.size(), value);
        return text;
      };
      EXPECT_EQ(failureOf(t), std::make_pair(filled(c.message), filled(c.context)));
    });
}

// A sub-script's quoted text across lines is named with the sub-script's
// lines, then the Interpreter running it.
TEST_F(TimelineTest, ASubScriptsQuotedTextAcrossLinesIsNamed) {
  writeFile("sub.txt", "create Probe a { label = \"x }\r\ncreate Probe b { label = \"y\" }\r\n");
  CommandInterpreter& t = timeline("create Interpreter i { filename = \"sub.txt\" }\nplay i 0 10 0 1 0\nwait 999999\n");
  EXPECT_EQ(failureOf(t),
            std::make_pair(std::string("line 2 of sub.txt: Modifier::create: parameter not declared :y"),
                           std::string("the quoted text opened by '\"' at line 1 of sub.txt is closed only at line 2; "
                                       "in effect i (Interpreter), played at line 2 of main.txt, created at line 1 of main.txt")));
}

// In a mesh or a scene file, read without commands, the last quoted text
// across lines before the fault is named, in that file's lines, whatever
// ends them; the name it read holds its line breaks as line feeds.
TEST_F(TimelineTest, AQuotedTextAcrossLinesInAMeshOrASceneIsNamed) {
  const std::string kFaceLine = "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\n";
  const struct {
    const char* file;
    std::string text;
    const char* command;
    std::string message, context;
  } cases[] = {
      {"q.asc",
       "title\nTri-mesh, Vertices: 3 Faces: 2\nVertex list:\nVertex 0: X:0 Y:0 Z:0\nVertex 1: X:1 Y:0 Z:0\n"
       "Vertex 2: X:0 Y:1 Z:0\nFace list:\n" + kFaceLine + "Material:\"metal\n" + kFaceLine + "Material:\"metal\"\n",
       "create Mesh m = q.asc link_materials\n",
       "Repository::aquire: resource not found : metal\n" + kFaceLine + "Material:",
       "the quoted text opened by '\"' at line 9 of q.asc is closed only at line 11; "
       "while reading the command at line 1 of main.txt"},
      {"scene.ase",
       "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME \"box\n*NODE_TM {\n*NODE_NAME \"box\"\n}\n}\n",
       "execute Ase2script { }\n", "line 5 of scene.ase: expected token is '\"' the token was 'end of file'",
       "the quoted text opened by '\"' at line 3 of scene.ase is closed only at line 5; "
       "in an unnamed effect (Ase2script), executed at line 1 of main.txt"},
  };
  for (const auto& c : cases)
    for (const char* lineEnd : kLineEnds) {
      SCOPED_TRACE(std::string(c.file) + " " + testing::PrintToString(std::string(lineEnd)));
      writeFile(c.file, scriptText(c.text, lineEnd, ""));
      CommandInterpreter& t = timeline(scriptText(c.command, lineEnd, "") + "wait 999999\n");
      EXPECT_EQ(failureOf(t), std::make_pair(c.message, c.context));
    }
}

// A command word read as a part of the command before it: the error, on the
// line of that word, is followed by what the command before lacks.
TEST_F(TimelineTest, ACommandWordReadInsideTheCommandBeforeItIsNamed) {
  const struct {
    const char* text;
    std::string message, context;
  } cases[] = {
      {"wait 0\ncreate Probe p { amount = const 1\ncreate Float f = pivot 1\nwait 999999\n",
       "line 3 of c0.txt: Modifier::create: parameter not declared :create",
       "the block opened by '{' at line 2 of c0.txt is not closed before the command word create at line 3"},
      {"play ok 0 10 0 1\nwait 5\n", "line 2 of c1.txt: expecting int, the token was 'wait'",
       "the command play at line 1 of c1.txt is not complete before the command word wait at line 2"},
      {"create Float f = linear [ 0 , 1 , 2\n\nend\n", "line 3 of c2.txt: expected token is ']' the token was 'end'",
       "the list opened by '[' at line 1 of c2.txt is not closed before the command word end at line 3"},
      {"destroy\nplay\n", "Repository::destroy: resource not found : play",
       "the command destroy at line 1 of c3.txt is not complete before the command word play at line 2"},
      // On the command's own line, the word is taken as the value it stands for.
      {"destroy wait\n", "Repository::destroy: resource not found : wait", "while reading the command at line 1 of c4.txt"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CommandInterpreter& t = timeline(c.text, "c" + std::to_string(n++) + ".txt");
    EXPECT_EQ(failureOf(t), std::make_pair(c.message, c.context));
  }
}
