// The SDL backend through SDL's dummy audio driver, which runs the callback
// at the device's pace and drops the sound: no card needed; and, in a whole
// run, through a driver that finds no card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>

#include "platform/SoundSystem.h"
#include "support/TestMusic.h"
#include "support/TestSupport.h"

TEST(SdlSound, PlaysAModuleWithAClockThatNeverStepsBack) {
  ScopedDemoDir dir;
  writeFile("song.mod", makeTestModule(ModuleFormat::Mod, 1, 64));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  PlatformOptions windowed;  // neither headless nor deterministic: the SDL backend
  std::unique_ptr<SoundSystem> system = makeSoundSystem(windowed);
  ASSERT_TRUE(system->init(44100, 32));
  int module = system->loadModule("song.mod");
  ASSERT_NE(module, 0) << "the dummy driver gives a device";
  system->playModule(module);
  int previous = 0;
  // Waits for the callbacks to carry the music 300 ms on; no timing is checked.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (previous < 300 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int ms = system->moduleTimeMs(module);
    ASSERT_GE(ms, previous);
    previous = ms;
  }
  EXPECT_GE(previous, 300);
  EXPECT_FALSE(system->moduleFinished(module));
  system->stopModule(module);
  system->freeModule(module);
  system->close();
}

// With a display but no sound card the audio library's own lines give way to
// the player's one "no sound device" line, and the log tells why the music,
// a sound file, is not played.
TEST(SdlSound, NoCardGivesOnlyThePlayersLine) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("music.xm", makeTestModule(ModuleFormat::Xm, 1, 8));
  writeFile("main.txt", "execute ModulePlayer { filename = \"music.xm\" }\nend\n");
  // A display of SDL's dummy driver; the ALSA driver asked for a card that is not there.
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_HEADLESS=0", "SDL_VIDEODRIVER=dummy",
                                             "SDL_AUDIODRIVER=alsa", "ALSA_CARD=99"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError.rfind("demoplayer: no sound device (", 0), 0u) << run.standardError;
  EXPECT_EQ(run.standardError.find("ALSA lib"), std::string::npos) << run.standardError;
  EXPECT_EQ(run.standardError.find('\n'), run.standardError.size() - 1) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"loading of music.xm", "no sound device, music.xm is not played", "playing of music.xm"}));
  EXPECT_EQ(readFile("logfile.txt").find("failed"), std::string::npos);
}

// Without a sound card the music is not heard, yet the clock starts where it
// would be: song position 2 of the module begins at 3.84 s, so once "wait 1"
// is over the clock is past 2, and the fill whose play ends at 2 is run once
// as a missed deadline.
TEST(SdlSound, NoCardStartsTheClockWhereTheMusicWouldBe) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("music.mod", makeTestModule(ModuleFormat::Mod, 4, 16));
  writeFile("main.txt",
            "execute ModulePlayer { filename = \"music.mod\" order = const 2 }\n"
            "create FillColor32bpp fill { }\nwait 1\nplay fill 0 2 0 1 0\nend\n");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_HEADLESS=0", "SDL_VIDEODRIVER=dummy",
                                             "SDL_AUDIODRIVER=alsa", "ALSA_CARD=99"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"no sound device, music.mod is not played", "play once (deadline miss): fill at time 2",
                             "message : end of demo"}));
}
