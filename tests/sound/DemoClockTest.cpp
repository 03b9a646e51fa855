// The demo clock over a recording stand-in for the sound system: every call
// it receives is written down, and what it answers is set by the test.
#include "sound/DemoClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SoundTestSupport.h"
#include "core/Error.h"
#include "core/LogStream.h"
#include "support/TestSupport.h"

namespace {
// Each test starts with a fresh clock, a timer reading 100 s on its source,
// and a log in the test's folder.
class DemoClockTest : public ::testing::Test, protected RecordedSound {
 protected:
  // The sound state is reset first, so no music, level or NOSOUND setting of an earlier test
  // carries over. The log gets its file name before it is opened, so its lines land in this test's
  // folder.
  void SetUp() override {
    resetSoundForTests();
    logstream::instance().setFileName(dir.path() + "/logfile.txt");
    logstream::instance().reset();
    logstream::instance().open();
  }
  // This runs before the fixture's members are destroyed, so the log is detached while its folder
  // still exists.
  void TearDown() override {
    resetSoundForTests();
    logstream::instance().reset();
    logstream::instance().resetForTests();  // the log's folder goes with the test
  }
  // The word is matched anywhere in a line, and the lines come back in file order, so a test can
  // check the order of events as well as their text.
  std::vector<std::string> logLinesWith(const std::string& word) {
    std::vector<std::string> lines;
    for (const std::string& line : readLines(dir.path() + "/logfile.txt"))
      if (line.find(word) != std::string::npos) lines.push_back(line);
    return lines;
  }

  ScopedDemoDir dir;
};

// Runs the action and returns the text of the error it throws, or an empty string if it ends
// normally, so a test that expects a message also fails when nothing is thrown. An exception of
// another type passes through.
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const error& e) {
    return e.message;
  }
  return "";
}
}  // namespace

TEST_F(DemoClockTest, InitRestartsTheTimerAndInitialisesTheLibrary) {
  // The timer is moved off zero first, so that the 0 read after init shows a restart.
  timer.set(55.0);
  init();
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"outdatedLibrary", "init 44100 32"}));
  EXPECT_EQ(demoTime(), 0.0f);
  source.seconds += 1.5;
  EXPECT_FLOAT_EQ(demoTime(), 1.5f) << "no music: the timer";
  EXPECT_TRUE(fake.calls.empty()) << "no music is asked for while none is loaded";
  soundFramePresented();
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"framePresented"}));
}

TEST_F(DemoClockTest, InitFailuresNameTheLibrary) {
  fake.outdated = SoundLibrary{"libopenmpt", "libopenmpt.so.0"};
  EXPECT_EQ(messageOf([&] { init(); }), "libopenmpt : wrong dll version or libopenmpt.so.0 not found");
  // The outdated check comes before the library's init, so it has to be cleared before the second
  // failure can be reached.
  resetSoundForTests();
  fake.outdated.reset();
  fake.initSucceeds = false;
  EXPECT_EQ(messageOf([&] { init(); }), "SDL2 : sound init failure !");
}

TEST_F(DemoClockTest, NoSoundMakesNoLibraryCallAndRunsOnTheTimer) {
  disableSound();
  init();
  // The timer is well past 12 when the module starts, so reading 12 afterwards shows the clock
  // being set back to time_offset. The order, 3 here and 30 for the stream below, adds nothing.
  source.seconds += 20.0;
  startModule("music.mod", 3, 12.0f);
  EXPECT_FLOAT_EQ(demoTime(), 12.0f) << "the player still restarts the clock at its time_offset";
  source.seconds += 0.5;
  EXPECT_FLOAT_EQ(demoTime(), 12.5f);
  startStream("music.mp3", 30, 4.0f);
  EXPECT_FLOAT_EQ(demoTime(), 4.0f);
  EXPECT_FALSE(musicLoaded());
  setMusicVolume(0.5f);
  EXPECT_EQ(soundLevel(), 0.0f);
  soundFramePresented();
  closeSound();
  // The sound system is not even created, which is more than making no calls on it.
  EXPECT_EQ(fake.factoryCalls, 0);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(logLinesWith("music").empty()) << "nothing is loaded, so nothing is logged";
}

TEST_F(DemoClockTest, PlayersStopAndReleaseTheMusicBeforeLoadingTheirOwn) {
  init();
  takeCalls();
  // The clock adds the music's milliseconds to time_offset: 1500 ms + 2 s = 3.5 s. Each reading
  // asks whether the music has finished before it asks for its time.
  fake.timeMs = 1500;
  startModule("first.mod", 5, 2.0f);
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"loadModule first.mod", "playModule 1", "setModuleOrder 1 5"}));
  EXPECT_FLOAT_EQ(demoTime(), 3.5f) << "module time plus time_offset";
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"moduleFinished 1", "moduleTimeMs 1"}));

  fake.streamChannel = 3;
  startStream("second.mp3", 30, 1.0f);
  // The old module is stopped and freed before the new file is opened. A stream's order is a start
  // in seconds, so 30 is passed on as 30000 ms, while a module's order goes through unchanged.
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"stopModule 1", "freeModule 1", "openStream second.mp3",
                                                   "playStream 2", "setStreamTimeMs 2 30000"}));
  fake.timeMs = 30000;
  EXPECT_FLOAT_EQ(demoTime(), 31.0f) << "stream time plus time_offset";
  takeCalls();

  startModule("third.mod", 0, 0.0f);
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"stopStream 2", "closeStream 2", "loadModule third.mod",
                                                   "playModule 3", "setModuleOrder 3 0"}));
  EXPECT_EQ(logLinesWith("of "), (std::vector<std::string>{"loading of first.mod", "playing of first.mod",
                                                          "loading of second.mp3", "playing of second.mp3",
                                                          "loading of third.mod", "playing of third.mod"}));
  closeSound();
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"stopModule 3", "freeModule 3", "close"}));
  // A second close finds nothing left to stop, free or close.
  closeSound();
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(DemoClockTest, AFailedLoadIsLoggedAndTheClockRunsOnTheTimer) {
  init();
  takeCalls();
  fake.loadsFail = true;
  fake.loadProblem = "No such file or directory";
  source.seconds += 12.0;
  ::testing::internal::CaptureStderr();
  startModule("missing.mod", 2, 12.0f);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "demoplayer: could not load missing.mod (No such file or directory), the demo runs on its timer\n");
  // A failed load gives handle 0, and the play and order calls are still made with it.
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"loadModule missing.mod", "playModule 0", "setModuleOrder 0 2"}));
  EXPECT_EQ(logLinesWith("missing"), (std::vector<std::string>{"loading of missing.mod", "loading of missing.mod failed",
                                                              "playing of missing.mod"}));
  EXPECT_FLOAT_EQ(demoTime(), 12.0f) << "played at 12 with time_offset 12: the clock carries on from 12";
  source.seconds += 0.25;
  EXPECT_FLOAT_EQ(demoTime(), 12.25f);
  startStream("missing.mp3", 0, 0.0f);
  EXPECT_FLOAT_EQ(demoTime(), 0.0f) << "time_offset 0: back to 0";
  EXPECT_FALSE(musicLoaded());
  EXPECT_EQ(logLinesWith("missing.mp3 failed").size(), 1u);
}

// A module whose handle came at once but whose body then failed to load is
// told when the clock finds it ended, once; it never played, so the clock
// runs on the timer from the player's start, as after a load failed at once.
TEST_F(DemoClockTest, AModuleWhoseBodyFailsToLoadIsToldOnce) {
  // The load succeeds at first, so the failure line is logged after the playing line, not before
  // it as with a load that fails at once. The time is 3 + 0.2 s, counted from the start of the
  // player and not from the reading that found the failure.
  init();
  startModule("broken.xm", 0, 3.0f);
  fake.finished = true;
  fake.moduleLoadProblem = "libopenmpt: error loading file";
  source.seconds += 0.2;
  ::testing::internal::CaptureStderr();
  EXPECT_FLOAT_EQ(demoTime(), 3.2f);
  source.seconds += 0.5;
  EXPECT_FLOAT_EQ(demoTime(), 3.7f);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "demoplayer: could not load broken.xm (libopenmpt: error loading file), the demo runs on its timer\n");
  EXPECT_EQ(logLinesWith("broken"), (std::vector<std::string>{"loading of broken.xm", "playing of broken.xm",
                                                             "loading of broken.xm failed"}));
}

// Without a sound device the log names the device, not the file, between the
// loading and playing lines.
TEST_F(DemoClockTest, WithoutASoundDeviceTheLogSaysTheMusicIsNotPlayed) {
  // Set before init and together with failing loads, so the log has to choose the device as the
  // reason and leave out the "failed" line.
  fake.hasOutput = false;
  fake.loadsFail = true;
  init();
  ::testing::internal::CaptureStderr();
  startModule("music.xm", 0, 0.0f);
  startStream("music.mp3", 0, 0.0f);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the missing device was told once, at start-up";
  EXPECT_EQ(logLinesWith("music"),
            (std::vector<std::string>{"loading of music.xm", "no sound device, music.xm is not played",
                                      "playing of music.xm", "loading of music.mp3",
                                      "no sound device, music.mp3 is not played", "playing of music.mp3"}));
  EXPECT_FALSE(musicLoaded());
}

TEST_F(DemoClockTest, MusicFileNamesStayInsideTheDemoFolder) {
  init();
  takeCalls();
  EXPECT_EQ(messageOf([] { startModule("../music.mod", 0, 0.0f); }),
            "ModulePlayer: file name outside the demo folder : ../music.mod");
  EXPECT_EQ(messageOf([] { startStream("/tmp/music.mp3", 0, 0.0f); }),
            "Mp3Player: file name outside the demo folder : /tmp/music.mp3");
  // The name is refused before any library call, so a bad name does not touch the sound system.
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(DemoClockTest, AtTheEndOfTheMusicTheTimerCarriesOnFromItsLastPosition) {
  init();
  startModule("song.mod", 0, 10.0f);
  fake.timeMs = 2960;
  EXPECT_FLOAT_EQ(demoTime(), 12.96f);
  // The reading that finds the music finished still takes its last position, 10 + 3 = 13 s, and
  // the timer counts on from there: 13.75 s after another 0.75 s.
  fake.timeMs = 3000;
  fake.finished = true;
  EXPECT_FLOAT_EQ(demoTime(), 13.0f);
  takeCalls();
  source.seconds += 0.75;
  EXPECT_FLOAT_EQ(demoTime(), 13.75f);
  EXPECT_TRUE(fake.calls.empty()) << "the finished music is not asked again";
  EXPECT_TRUE(musicLoaded()) << "it stays loaded until the next player or the end";

  // The end must be cleared before the new stream is read, or the clock would take that one as
  // finished too.
  fake.finished = false;
  fake.timeMs = 0;
  startStream("song.mp3", 0, 20.0f);  // a new piece follows the music again
  fake.timeMs = 400;
  EXPECT_FLOAT_EQ(demoTime(), 20.4f);
}

TEST_F(DemoClockTest, VolumeGoesToTheModuleOrElseToTheStreamChannel) {
  init();
  setMusicVolume(0.5f);
  takeCalls();
  startModule("song.mod", 0, 0.0f);
  takeCalls();
  // The volume is scaled to 255 and cut down, not rounded: 0.5 gives 127.5 and so 127, 0.999 gives
  // 254.7 and so 254.
  for (float volume : {0.5f, 1.0f, 0.0f, 0.999f}) setMusicVolume(volume);
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"setModuleMasterVolume 1 127", "setModuleMasterVolume 1 255",
                                                   "setModuleMasterVolume 1 0", "setModuleMasterVolume 1 254"}));
  fake.streamChannel = 4;
  startStream("song.mp3", 0, 0.0f);
  takeCalls();
  setMusicVolume(0.5f);
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"setChannelVolume 4 127"}));
}

// Each reading moves the level toward the measured one by at most 2.5 times the seconds since the
// last reading. From 400 ms back to 200 ms that allows 0.5, so 0.5 becomes 1.0. At 700 ms the
// limit is 0.25 and 0.9 falls only to 0.65, while at 800 ms the target 0.5 is within reach and is
// taken exactly.
TEST_F(DemoClockTest, LevelFollowsTheReadingByAtMostTwoAndAHalfPerSecond) {
  init();
  startStream("song.mp3", 0, 0.0f);
  fake.level = 1.0f;
  struct Step {
    int ms;
    float reading;
    float level;
  } steps[] = {
      {0, 1.0f, 0.0f},     {100, 1.0f, 0.25f}, {200, 1.0f, 0.5f}, {400, 1.0f, 1.0f}, {500, 1.0f, 1.0f},
      {500, 0.2f, 1.0f},   {600, 0.9f, 0.9f},  {700, 0.0f, 0.65f}, {800, 0.5f, 0.5f}, {800, 0.5f, 0.5f},
  };
  // The level keeps state between calls, so the steps depend on their order. A repeated time
  // allows no movement: at 500 ms the level stays at 1.0 although the reading drops to 0.2.
  for (const Step& step : steps) {
    fake.timeMs = step.ms;
    fake.level = step.reading;
    EXPECT_NEAR(soundLevel(), step.level, 1e-6) << "at " << step.ms << " ms";
  }
  takeCalls();
  soundLevel();
  EXPECT_EQ(takeCalls()[0], "channelLevel 0") << "the reading is that of the last stream's channel";
}

TEST_F(DemoClockTest, LevelStaysWithinZeroAndOne) {
  init();
  fake.streamChannel = 2;
  startStream("song.mp3", 0, 0.0f);
  fake.level = 1.0f;
  // Five seconds would allow a climb of 12.5, so the level reaches its target of 1 in a single
  // reading.
  fake.timeMs = 5000;
  EXPECT_EQ(soundLevel(), 1.0f);
  startModule("song.mod", 0, 0.0f);  // the clock goes back to 0
  fake.timeMs = 0;
  fake.level = 0.0f;
  EXPECT_EQ(soundLevel(), 1.0f) << "a clock that went back holds the level";
  takeCalls();
  // The time is now counted from the clock's new position: 100 ms after 0 the level may fall by
  // 0.25, from 1 to 0.75.
  fake.timeMs = 100;
  EXPECT_FLOAT_EQ(soundLevel(), 0.75f);
  EXPECT_EQ(takeCalls()[0], "channelLevel 2") << "a module does not change the channel read";

  for (float odd : {1.7f, -0.3f, std::numeric_limits<float>::quiet_NaN()}) {
    fake.level = odd;
    // Ten seconds a step allow a move of 25, so the rate limit cannot hide a reading outside the
    // range.
    fake.timeMs += 10000;
    float level = soundLevel();
    // Written as two comparisons that must hold, since a NaN level fails both of them.
    EXPECT_TRUE(level >= 0.0f && level <= 1.0f) << odd;
  }
}
