#include "core/CommandInterpreter.h"

#include <gtest/gtest.h>

#include "core/Interpreter.h"
#include "support/ScriptFixture.h"

namespace {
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
};
}  // namespace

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
            "line 3 of g.txt: command interpreter : unknow keyword : Play");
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
      "<the end>", "<the\nend>\n", "\n<the <nested> end>", "\n<not closed", " #",         "\n<a>\n#b\n\n",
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
            "line 4 of w.txt: command interpreter : unknow keyword : stray");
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
            "line 132 of main.txt: command interpreter : too many live play entries (at most 128) : a");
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

TEST_F(TimelineTest, AScriptCannotRunItselfAgainWhileRunning) {
  writeFile("sub.txt", "play i 0 10 5 1 0 wait 999999");
  CommandInterpreter& t = timeline("create Interpreter i { filename = \"sub.txt\" } play i 0 10 0 1 0 wait 999999");
  EXPECT_EQ(errorOf([&] { t.step(0.0f); }), "line 1 of sub.txt: command interpreter : script is already running");
}
