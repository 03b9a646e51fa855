// ModulePlayer, Mp3Player, VolumeFader and the sound mover kind as scripts
// create them, over the recording sound system.
#include "sound/MusicPlayers.h"

#include <gtest/gtest.h>

#include <sstream>

#include "SoundTestSupport.h"
#include "core/Mover.h"
#include "core/ReferenceManual.h"
#include "support/ScriptFixture.h"

namespace {
using Calls = std::vector<std::string>;

// Joins the script repository to the recording sound system: a script creates effects by name,
// execute() runs one at a demo time, and the calls that reach the sound library are compared as
// text. The fixture does not start the demo clock, so a test that plays music calls init() first.
// Time moves only when a test changes source.seconds or fake.timeMs.
class MusicPlayersTest : public ScriptFixture, protected RecordedSound {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    resetSoundForTests();
  }
  void TearDown() override {
    // The sound code was given a reference to this fixture's timer and a factory that captures the
    // fixture, so it is reset while both still exist.
    resetSoundForTests();
    ScriptFixture::TearDown();
  }
  Modifier& effect(const std::string& name) { return repository().aquire<Modifier>(name); }
  void execute(const std::string& name, float t) { effect(name).execute(t); }
  template <class T>
  Mover<T>& mover(const std::string& name) {
    return repository().aquire<Mover<T>>(name);
  }
  // Matches by substring and keeps the log's order, so a comparison with a list checks the order
  // of the lines as well.
  std::vector<std::string> logLinesWith(const std::string& word) {
    std::vector<std::string> lines;
    for (const std::string& line : logLines())
      if (line.find(word) != std::string::npos) lines.push_back(line);
    return lines;
  }
};
}  // namespace

TEST_F(MusicPlayersTest, TheFirstRunRestartsTheClockAtTimeOffsetAndStartsTheMusic) {
  init();
  // Taking the calls empties the record, so what init() itself asked of the library stays out of
  // the comparisons below.
  takeCalls();
  source.seconds += 12.0;
  create("ModulePlayer p { filename = \"song.xm\" order = const 3 time_offset = const 12 }");
  EXPECT_TRUE(takeCalls().empty()) << "creating a player plays nothing";
  EXPECT_FALSE(static_cast<MusicPlayer&>(effect("p")).started());
  execute("p", 12.0f);
  // The fake numbers its handles from 1. The order is set after playing has begun, and the
  // comparison fails if the two calls change places.
  EXPECT_EQ(takeCalls(), (Calls{"loadModule song.xm", "playModule 1", "setModuleOrder 1 3"}));
  EXPECT_EQ(logLinesWith("of song"), (Calls{"loading of song.xm", "playing of song.xm"}));
  // 250 ms of music plus the offset of 12 gives 12.25, though the manual timer has not moved since
  // the player ran.
  fake.timeMs = 250;
  EXPECT_FLOAT_EQ(demoTime(), 12.25f) << "played at 12 with time_offset 12: the clock carries on from 12";
  takeCalls();
  execute("p", 13.0f);
  EXPECT_TRUE(takeCalls().empty()) << "a player acts once";

  create("ModulePlayer q { filename = \"other.it\" }");
  execute("q", 13.0f);
  // The fake has one music position for all handles, so the 250 ms set for the first song must be
  // cleared before the second is read.
  fake.timeMs = 0;
  EXPECT_FLOAT_EQ(demoTime(), 0.0f) << "time_offset 0: the clock goes back to 0";
}

TEST_F(MusicPlayersTest, ParametersAreReadAtTheExecutionValueWithinTheirRanges) {
  // Values outside 0 to 9999 are brought to the nearer end: order 12000 becomes 9999 s, sent to
  // the stream as 9999000 ms, and -4 becomes 0. Movers are read at the execution time: at 0.5,
  // linear from 0 to 10 gives order 5 and linear from 0 to 8 gives offset 4.
  struct Case {
    std::string text;
    float t;
    Calls calls;
    float timeOffset;
  } cases[] = {
      {"ModulePlayer p { }", 0.0f, {"loadModule music.mod", "playModule 1", "setModuleOrder 1 0"}, 0.0f},
      {"Mp3Player p { }", 0.0f, {"openStream music.mp3", "playStream 1", "setStreamTimeMs 1 0"}, 0.0f},
      {"Mp3Player p { order = const 2 time_offset = const 0.5 }", 0.0f,
       {"openStream music.mp3", "playStream 1", "setStreamTimeMs 1 2000"}, 0.5f},
      {"Mp3Player p { order = const 12000 time_offset = const 20000 }", 0.0f,
       {"openStream music.mp3", "playStream 1", "setStreamTimeMs 1 9999000"}, 9999.0f},
      {"ModulePlayer p { order = const -4 time_offset = const -1 }", 0.0f,
       {"loadModule music.mod", "playModule 1", "setModuleOrder 1 0"}, 0.0f},
      {"ModulePlayer p { order = create Integer o = linear [ 0 , 10 , 1 ] "
       "time_offset = create Float f = linear [ 0 , 8 , 1 ] }",
       0.5f, {"loadModule music.mod", "playModule 1", "setModuleOrder 1 5"}, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Every case creates an effect named p and expects handle 1, so the repository, the sound
    // state and the fake all start afresh, before init() hands the fake over again.
    repository().resetForTests();
    registerAllResources();
    resetSoundForTests();
    fake = FakeSound{};
    init();
    takeCalls();
    create(c.text);
    execute("p", c.t);
    EXPECT_EQ(takeCalls(), c.calls);
    EXPECT_FLOAT_EQ(demoTime(), c.timeOffset) << "the music at 0 ms plus time_offset";
  }
}

TEST_F(MusicPlayersTest, UnderNoSoundAPlayerStillRestartsTheClockAndCallsNothing) {
  for (const char* keyword : {"ModulePlayer", "Mp3Player"}) {
    SCOPED_TRACE(keyword);
    resetSoundForTests();
    disableSound();
    init();
    source.seconds += 20.0;
    // The keyword doubles as the effect's name, which keeps the two rounds apart in a repository
    // that is not emptied between them.
    create(std::string(keyword) + " " + keyword + " { order = const 2 time_offset = const 12 }");
    execute(keyword, 20.0f);
    EXPECT_FLOAT_EQ(demoTime(), 12.0f);
    source.seconds += 0.5;
    EXPECT_FLOAT_EQ(demoTime(), 12.5f) << "the timer plus time_offset";
    EXPECT_FALSE(musicLoaded());
  }
  // The fake is not reset between the rounds, so these checks cover both players: the sound system
  // was not even built.
  EXPECT_EQ(fake.factoryCalls, 0);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(logLinesWith("of music").empty());
}

TEST_F(MusicPlayersTest, ASecondPlayerStopsAndFreesTheFirstMusicBeforeLoading) {
  init();
  create("ModulePlayer a { filename = \"a.mod\" }");
  create("Mp3Player b { filename = \"b.mp3\" }");
  create("ModulePlayer c { filename = \"c.s3m\" }");
  execute("a", 0.0f);
  takeCalls();
  execute("b", 1.0f);
  // Modules and streams draw handles from one counter, so the stream is 2 and the next module 3.
  // The old music is stopped and freed before the new file is opened.
  EXPECT_EQ(takeCalls(), (Calls{"stopModule 1", "freeModule 1", "openStream b.mp3", "playStream 2",
                                "setStreamTimeMs 2 0"}));
  execute("c", 2.0f);
  EXPECT_EQ(takeCalls(), (Calls{"stopStream 2", "closeStream 2", "loadModule c.s3m", "playModule 3",
                                "setModuleOrder 3 0"}));
}

TEST_F(MusicPlayersTest, DestroyingAPlayerLeavesItsMusicPlaying) {
  init();
  create("ModulePlayer a { filename = \"a.mod\" }");
  execute("a", 0.0f);
  takeCalls();
  repository().destroy("a");
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_TRUE(musicLoaded());
  // The execute command builds a player, runs it once and deletes it: the music plays on.
  repository().execute(script("Mp3Player { filename = \"b.mp3\" order = const 1 }"), 0.0f);
  EXPECT_EQ(takeCalls(), (Calls{"stopModule 1", "freeModule 1", "openStream b.mp3", "playStream 2",
                                "setStreamTimeMs 2 1000"}));
  EXPECT_TRUE(musicLoaded());
  // The fake does not move its position when asked to seek, so the clock reads the 1500 ms set
  // here, not the 1000 ms of the order.
  fake.timeMs = 1500;
  EXPECT_FLOAT_EQ(demoTime(), 1.5f);
}

TEST_F(MusicPlayersTest, PlayerParametersAreInitializers) {
  init();
  create("ModulePlayer a { }");
  create("VolumeFader v { }");
  int file = 3;  // s1.txt and s2.txt made the two effects
  // Each refused script takes the next file number, so the three messages name s3.txt, s4.txt and
  // s5.txt.
  for (const char* name : {"filename", "order", "time_offset"})
    EXPECT_EQ(errorOf([&] { repository().modify(script(std::string("a { ") + name + " = const 1 }")); }),
              "line 1 of s" + std::to_string(file++) + ".txt: Modifier::modify: parameter is an initializer :" + name);
  // The volume is no initializer, so this change must pass without an error.
  repository().modify(script("v { volume = const 0.25 }"));
}

TEST_F(MusicPlayersTest, TheFaderReadsNothingWithoutMusicAndScalesToTwoHundredFiftyFive) {
  init();
  create("VolumeFader v { volume = missing }");
  takeCalls();
  execute("v", 0.0f);
  EXPECT_TRUE(takeCalls().empty()) << "no music: the volume mover is not looked up";
  create("ModulePlayer m { }");
  execute("m", 0.0f);
  // With music loaded the same fader does look its mover up, and the name that creation accepted
  // now fails.
  EXPECT_EQ(errorOf([&] { execute("v", 0.0f); }), "Repository::aquire: resource not found : missing");
  takeCalls();
  for (const char* volume : {"0.5", "1", "3", "-1", "0.999"}) {
    repository().modify(script(std::string("v { volume = const ") + volume + " }"));
    execute("v", 0.0f);
  }
  // The volume is held to 0 to 1, multiplied by 255 and cut to a whole number: 0.5 gives 127.5,
  // sent as 127, and 0.999 gives 254.745, sent as 254.
  EXPECT_EQ(takeCalls(), (Calls{"setModuleMasterVolume 1 127", "setModuleMasterVolume 1 255",
                                "setModuleMasterVolume 1 255", "setModuleMasterVolume 1 0",
                                "setModuleMasterVolume 1 254"}));
  // Set before the stream plays, because playStream returns it. It differs from the stream's
  // handle, 2, so the call below shows which of the two numbers the fader uses.
  fake.streamChannel = 5;
  create("Mp3Player s { }");
  execute("s", 0.0f);
  takeCalls();
  repository().modify(script("v { volume = create Float fade = linear [ 1 , 0 , 0.5 ] }"));
  execute("v", 1.0f);
  EXPECT_EQ(takeCalls(), (Calls{"setChannelVolume 5 127"})) << "a stream's channel, the mover read at 1";
}

TEST_F(MusicPlayersTest, SoundMoversFollowTheLevelByAtMostTwoAndAHalfPerSecond) {
  init();
  create("ModulePlayer m { }");
  execute("m", 0.0f);
  create("Float level = sound [ 0 , 1 ]");
  create("Integer percent = sound [ 100 , 0 ]");
  create("Vector3 colour = sound [ ( 0 , 0 , 0 ) , ( 2 , 4 , -8 ) ]");
  // The level jumps to full at once while the movers climb 0.25 in each 100 ms step, reaching 1 at
  // 400 ms and staying there. At 100 ms percent is therefore 100 - 25 = 75.
  fake.level = 1.0f;
  struct Step {
    int ms;
    float level;
  } steps[] = {{0, 0.0f}, {100, 0.25f}, {200, 0.5f}, {300, 0.75f}, {400, 1.0f}, {500, 1.0f}};
  for (const Step& step : steps) {
    // The music's position and the evaluation time advance together, so both describe the same
    // moment.
    fake.timeMs = step.ms;
    float t = static_cast<float>(step.ms) / 1000.0f;
    EXPECT_FLOAT_EQ(mover<float>("level").valueAt(t), step.level) << step.ms << " ms";
    EXPECT_EQ(mover<int>("percent").valueAt(t), static_cast<int>(100.0f - step.level * 100.0f)) << step.ms << " ms";
    EXPECT_EQ(mover<Vector3>("colour").valueAt(t), Vector3(2, 4, -8) * step.level) << step.ms << " ms";
  }
  // One reading per evaluation: two times, two readings; the same time again, none.
  takeCalls();
  mover<float>("level").valueAt(0.6f);
  mover<float>("level").valueAt(0.7f);
  mover<float>("level").valueAt(0.7f);
  int readings = 0;
  // Counts only calls that begin with channelLevel, so other questions put to the library do not
  // disturb the result.
  for (const std::string& call : takeCalls()) readings += call.rfind("channelLevel", 0) == 0;
  EXPECT_EQ(readings, 2);
}

TEST_F(MusicPlayersTest, ManualEntries) {
  std::ostringstream manual;
  printRepository(manual, repository());
  // Both players share one layout and differ only in these five texts, so a change to a common
  // parameter's help is made once here.
  auto entry = [](const char* keyword, const char* description, const char* fileHelp, const char* fileName,
                  const char* orderHelp) {
    return std::string("\n\n") + keyword + " -> Effect: " + description +
           "\n  parameters :\n"
           "\n  - filename : initializer : " + fileHelp + "\n    default string = " + fileName + "\n"
           "\n  - order : initializer : " + orderHelp + "\n    default value = 0, range = [0,9999]\n"
           "\n  - time_offset : initializer : time offset to skip the loading part\n"
           "    default value = 0, range = [0,9999]\n\n\n\n";
  };
  // Each entry is searched for as a whole block, line breaks included, anywhere in the manual, so
  // the order of entries and the other effects do not matter.
  for (const std::string& expected :
       {entry("ModulePlayer", "play a module", "module to play", "music.mod", "time offset to begin playing"),
        entry("Mp3Player", "play a mp3", "mp3 to play", "music.mp3", "time offset in seconds to begin playing"),
        std::string("\n\nVolumeFader -> Effect: fade in fade out du volume du mod courant\n  parameters :\n"
                    "\n  - volume : volume function\n    default value = 1, range = [0,1]\n\n\n\n")})
    EXPECT_NE(manual.str().find(expected), std::string::npos) << expected << "\nnot in\n" << manual.str();
}
