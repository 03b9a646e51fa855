// Whole deterministic runs of the player with music: 25 pictures a second,
// each picture and its sound captured, so the count of pictures shows which
// clock the timeline followed and audio.wav what was heard.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestMusic.h"
#include "support/TestSupport.h"

namespace {
constexpr size_t kFrameSamples = 44100 / 25;  // stereo frames of sound a picture

struct CapturedRun {
  RunResult result;
  int pictures = 0;
  bool hasAudio = false;
  TestWav wav;
};

CapturedRun runCaptured(const ScopedDemoDir& dir, const std::string& mainText, const std::string& flags = "") {
  writeSmallConfig(flags);
  writeFile("main.txt", mainText);
  CapturedRun run;
  run.result = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=25", "DEMOPLAYER_CAPTURE=" + dir.path()});
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) run.pictures += entry.path().extension() == ".png";
  run.hasAudio = std::filesystem::exists(dir.path() + "/audio.wav");
  if (run.hasAudio) run.wav = readTestWav(dir.path() + "/audio.wav");
  return run;
}
}  // namespace

TEST(MusicPlayerRun, AModuleOfEachFormatCarriesTheTimelineToWaitTwo) {
  for (const TestModuleFormat& format : kTestModuleFormats) {
    SCOPED_TRACE(format.extension);
    ScopedDemoDir dir;
    std::string name = std::string("music.") + format.extension;
    writeFile(name, makeTestModule(format.format, 4, 16));
    CapturedRun run = runCaptured(dir, "create ModulePlayer music { filename = \"" + name +
                                           "\" }\nplay music 0 100 0 1 0\nwait 2\nend\n");
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardError;
    EXPECT_TRUE(logHasInOrder({"loading of " + name, "playing of " + name, "message : end of demo"}));
    EXPECT_EQ(run.pictures, 50);
    ASSERT_TRUE(run.wav.wellFormed);
    EXPECT_GE(run.wav.samples.size(), 2 * 50 * kFrameSamples) << "at least 2 s of sound";
    EXPECT_GT(peakOf(run.wav, 0, kFrameSamples), 8000) << "the chord sounds from the first picture";
    EXPECT_GT(peakOf(run.wav, 49 * kFrameSamples, 50 * kFrameSamples), 8000) << "and to the last";
  }
}

// The clock restarts at time_offset plus the music's position: the number of
// pictures before "wait 2.1" ends the run tells where it started.
TEST(MusicPlayerRun, TheClockStartsAtTimeOffsetPlusTheMusicPosition) {
  struct Case {
    std::string player;
    std::string flags;
    int pictures;  // 0.04 s each until the clock reads 2.1
    bool sound;
  } cases[] = {
      {"ModulePlayer music { }", "", 53, true},
      {"ModulePlayer music { time_offset = const 1 }", "", 28, true},
      // Song position 1 begins 16 rows of 0.12 s into the song.
      {"ModulePlayer music { order = const 1 }", "", 5, true},
      {"ModulePlayer music { order = const 1 time_offset = const 1 }", "NOSOUND", 28, false},
      {"Mp3Player music { filename = \"music.mp3\" order = const 1 }", "", 28, true},
      {"Mp3Player music { filename = \"music.mp3\" order = const 3 }", "NOSOUND", 53, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player + " " + c.flags);
    ScopedDemoDir dir;
    writeFile("music.mod", makeTestModule(ModuleFormat::Mod, 4, 16));
    ASSERT_TRUE(encodeTestMp3("music.mp3", 44100, 2, 4));
    CapturedRun run = runCaptured(dir, "create " + c.player + "\nplay music 0 100 0 1 0\nwait 2.1\nend\n", c.flags);
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardError;
    EXPECT_EQ(run.pictures, c.pictures);
    EXPECT_EQ(run.hasAudio, c.sound);
    if (c.sound) {
      EXPECT_GT(peakOf(run.wav, 0, kFrameSamples), 2000);
    } else {
      EXPECT_EQ(readFile("logfile.txt").find("loading of"), std::string::npos) << "no library call";
    }
  }
}

// order 2 starts the stream 2 s into the file: the clock reads 2.0 at the
// first picture and what is heard is the tone of the file's third second.
TEST(MusicPlayerRun, AnMp3FromItsOrderInSeconds) {
  ScopedDemoDir dir;
  ASSERT_TRUE(encodeTestMp3("music.mp3", 44100, 2, 4));
  CapturedRun run = runCaptured(dir,
                                "execute Mp3Player { filename = \"music.mp3\" order = const 2 }\n"
                                "wait 2.5\nend\n");
  EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_EQ(run.pictures, 13) << "2.0 to 2.48 s";
  ASSERT_TRUE(run.wav.wellFormed);
  int expected = static_cast<int>(testToneAmplitude(2) * 32767.0f);
  EXPECT_NEAR(peakOf(run.wav, 0, 13 * kFrameSamples), expected, expected / 10);
}
