// The demo clock over the real rendered sound system, paced as the player's
// frame loop paces it (DeterministicRun).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "SoundTestSupport.h"
#include "animation/MoverFactory.h"
#include "core/LogStream.h"
#include "platform/PlatformOptions.h"
#include "platform/Timer.h"
#include "sound/DemoClock.h"
#include "support/TestMusic.h"
#include "support/TestSupport.h"

namespace {
constexpr size_t kFrameSamples = DeterministicRun::kFrameSamples;
}  // namespace

// As a script "ModulePlayer ... wait 2 end" would: the run reaches 2 s on the
// music's clock after 50 pictures, and has written 2 s of the module.
TEST(DemoClockMusic, AModuleOfEachFormatCarriesTheClockToTwoSeconds) {
  for (const TestModuleFormat& format : kTestModuleFormats) {
    SCOPED_TRACE(format.extension);
    ScopedDemoDir dir;
    std::string name = std::string("music.") + format.extension;
    writeFile(name, makeTestModule(format.format, 4, 16));
    int frames = 0;
    {
      DeterministicRun run(dir.path());
      startModule(name, 0, 0.0f);
      ASSERT_TRUE(musicLoaded());
      while (run.frame() < 2.0f && frames < 1000) ++frames;
      closeSound();
    }
    EXPECT_EQ(frames, 50);
    TestWav wav = readTestWav(dir.path() + "/audio.wav");
    EXPECT_TRUE(wav.wellFormed);
    EXPECT_EQ(wav.samples.size(), 2 * 51 * kFrameSamples);
    EXPECT_GT(peakOf(wav, 0, 51 * kFrameSamples), 8000);
  }
}

TEST(DemoClockMusic, AfterTheEndOfTheMusicTheClockRunsOn) {
  ScopedDemoDir dir;
  writeFile("music.it", makeTestModule(ModuleFormat::It, 1, 8));  // 0.96 s
  DeterministicRun run;
  run.frame();
  startModule("music.it", 0, 5.0f);
  float previous = 0.0f;
  std::vector<float> times;
  for (int i = 0; i < 60; ++i) {
    float t = run.frame();
    ASSERT_GE(t, previous) << "frame " << i;
    previous = t;
    times.push_back(t);
  }
  EXPECT_NEAR(times[24], 5.96f, 1e-4) << "the last of the music";
  // The timer goes on from the end as the music would have: a picture's time
  // neither repeats nor is lost at the switch.
  for (int i = 25; i < 60; ++i) EXPECT_NEAR(times[i], 5.0f + i * 0.04f, 1e-4) << "frame " << i;
}

TEST(DemoClockMusic, AnMp3StartsAtItsOrderInSeconds) {
  ScopedDemoDir dir;
  ASSERT_TRUE(encodeTestMp3("music.mp3", 44100, 2, 4));
  DeterministicRun run;
  startStream("music.mp3", 2, 0.5f);
  EXPECT_NEAR(run.frame(), 2.5f, 1e-4);
  for (int i = 0; i < 10; ++i) run.frame();
  EXPECT_NEAR(run.frame(), 2.94f, 1e-4);
  EXPECT_GT(soundLevel(), 0.0f);
}

// Music that cannot be heard carries the clock as it would if heard, from
// time_offset plus the music's start: the same clock, picture by picture and
// to the bit, with the music mixed, under NOSOUND and without a sound device,
// at every frame rate, also those whose picture is no whole number of
// milliseconds (where the music's clock reads whole milliseconds) or of
// samples (24 and 144 a second: 1837.5 and 306.25).
TEST(DemoClockMusic, TheClockIsTheSameWithOrWithoutSound) {
  struct Case {
    bool module;
    const char* file;
    int order;
    float timeOffset;
    float firstTime;
  } cases[] = {
      {true, "music.mod", 2, 0.0f, 3.84f},  // song position 2: 2 * 16 rows of 0.12 s
      {true, "music.mod", 2, 1.5f, 5.34f},
      {true, "music.mod", 2, 2.5f, 6.34f},
      {true, "music.it", 3, 0.25f, 6.01f},
      {true, "music.mod", 9, 1.0f, 1.0f},    // past the song's 4 positions: from its start
      {true, "missing.mod", 2, 1.0f, 1.0f},  // no music, no position: the timer from time_offset
      {false, "music.mp3", 2, 0.5f, 2.5f},
      {false, "music.mp3", 3, 2.5f, 5.5f},   // its end comes within the 30 pictures at 24 to 30 a second
      {false, "music.mp3", 8, 0.0f, 4.0f},   // past the end of its 4 s: from its end
      {false, "missing.mp3", 8, 3.0f, 3.0f},
  };
  const double rates[] = {24, 25, 30, 60, 144};
  ScopedDemoDir dir;
  writeFile("music.mod", makeTestModule(ModuleFormat::Mod, 4, 16));
  writeFile("music.it", makeTestModule(ModuleFormat::It, 4, 16));
  ASSERT_TRUE(encodeTestMp3("music.mp3", 44100, 2, 4));
  for (double fps : rates) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " order " + std::to_string(c.order) + " at " + std::to_string(fps));
      std::vector<float> heard;
      for (Hearing hearing : {Hearing::Rendered, Hearing::NoSound, Hearing::NoDevice}) {
        SCOPED_TRACE(static_cast<int>(hearing));
        DeterministicRun run("", hearing, fps);
        run.frame();
        if (c.module) startModule(c.file, c.order, c.timeOffset);
        else startStream(c.file, c.order, c.timeOffset);
        std::vector<float> times;
        for (int i = 0; i < 30; ++i) times.push_back(run.frame());
        EXPECT_NEAR(times[0], c.firstTime, 1e-4);
        // Whole milliseconds of the music, or the timer's exact k/fps.
        EXPECT_NEAR(times[29], c.firstTime + 29 / fps, 1.001e-3);
        if (hearing == Hearing::Rendered) heard = times;
        for (int i = 0; i < 30; ++i) EXPECT_EQ(times[i], heard[i]) << "frame " << i;
      }
    }
  }
}

TEST(DemoClockMusic, TheHeadlessRealTimeRunMixesUnheard) {
  ScopedDemoDir dir;
  writeFile("music.mod", makeTestModule(ModuleFormat::Mod, 1, 16));
  resetSoundForTests();
  SteadyTimeSource steady;
  Timer timer(steady);
  PlatformOptions headless;
  headless.headless = true;
  initSound(timer, headless);
  startModule("music.mod", 0, 0.0f);
  EXPECT_TRUE(musicLoaded());
  EXPECT_EQ(demoTime(), 0.0f) << "nothing is mixed before the first picture";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  soundFramePresented();
  EXPECT_GE(demoTime(), 0.05f) << "a picture mixes the music up to the steady clock's time";
  closeSound();
  resetSoundForTests();
}

// The player's frame loop mixes one picture's sound after each present, and
// under NOSOUND makes no sound at all.
TEST(DemoClockMusic, ThePlayerCapturesTheSoundOfEveryPicture) {
  for (bool noSound : {false, true}) {
    ScopedDemoDir dir;
    writeFile("config.txt", std::string("sizex = 8 sizey = 8 height = 8 height_offset = 0 max_64k_slots = 1 "
                                        "max_screen_slots = 1 max_polys = 1 max_verts = 1 max_edges = 1 ") +
                                (noSound ? "NOSOUND" : ""));
    writeFile("main.txt", "wait 0.2\nend\n");
    copyGlyphSheet();
    RunResult result = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=25", "DEMOPLAYER_CAPTURE=" + dir.path()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      pictures += entry.path().extension() == ".png";
    EXPECT_EQ(pictures, 5) << "0.2 s at 25 pictures a second";
    if (noSound) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() + "/audio.wav"));
    } else {
      TestWav wav = readTestWav(dir.path() + "/audio.wav");
      EXPECT_TRUE(wav.wellFormed);
      EXPECT_EQ(wav.samples.size(), 2 * pictures * kFrameSamples);
      EXPECT_EQ(peakOf(wav, 0, wav.samples.size() / 2), 0) << "no music played";
    }
  }
}

// The level of a real module, through a sound mover read once a picture:
// it climbs 2.5 per second, so 0.1 a picture, toward the heard peak.
TEST(DemoClockMusic, TheSoundMoverClimbsATenthAPictureAtMost) {
  ScopedDemoDir dir;
  writeFile("music.mod", makeTestModule(ModuleFormat::Mod, 2, 16));
  writeFile("mover.txt", "= sound [ 0 , 1 ]");
  Tokenizer tokens("mover.txt");
  std::unique_ptr<Resource> resource = createMover<float>(tokens);
  Mover<float>& level = static_cast<ResourceOwner<Mover<float>>&>(*resource).get();
  DeterministicRun run;
  startModule("music.mod", 0, 0.0f);
  std::vector<float> levels;
  for (int i = 0; i < 25; ++i) {
    levels.push_back(level.valueAt(demoTime()));  // as the timeline reads it, before the picture
    run.frame();
  }
  EXPECT_EQ(levels[0], 0.0f) << "nothing heard yet";
  EXPECT_NEAR(levels[1], 0.1f, 1e-6) << "full steps while the level is below the reading";
  EXPECT_NEAR(levels[2], 0.2f, 1e-6);
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_LE(std::abs(levels[i] - levels[i - 1]), 0.1f + 1e-6) << i;
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.25f);
}
