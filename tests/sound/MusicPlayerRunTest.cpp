// Whole deterministic runs of the player with music: 25 pictures a second
// unless said, each picture and its sound captured, so the count of pictures
// shows which clock the timeline followed and audio.wav what was heard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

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

CapturedRun runCaptured(const ScopedDemoDir& dir, const std::string& mainText, const std::string& flags = "",
                        int fps = 25) {
  writeSmallConfig(flags);
  writeFile("main.txt", mainText);
  CapturedRun run;
  run.result = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=" + std::to_string(fps), "DEMOPLAYER_CAPTURE=" + dir.path()});
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) run.pictures += entry.path().extension() == ".png";
  run.hasAudio = std::filesystem::exists(dir.path() + "/audio.wav");
  if (run.hasAudio) run.wav = readTestWav(dir.path() + "/audio.wav");
  return run;
}

// The PNG files of a captured run, in order.
std::vector<std::string> capturedPictures(const ScopedDemoDir& dir, const CapturedRun& run) {
  std::vector<std::string> pictures;
  char name[32];
  for (int n = 0; n < run.pictures; ++n) {
    std::snprintf(name, sizeof name, "/frame-%06d.png", n);
    pictures.push_back(readFile(dir.path() + name));
  }
  return pictures;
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

// The clock restarts at time_offset plus the music's position, heard or not:
// the number of pictures before "wait 2.1" ends the run tells where it started.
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
      // Unheard, the music still sets where the clock starts.
      {"ModulePlayer music { order = const 1 }", "NOSOUND", 5, false},
      {"ModulePlayer music { time_offset = const 1 }", "NOSOUND", 28, false},
      {"Mp3Player music { filename = \"music.mp3\" order = const 1 }", "", 28, true},
      {"Mp3Player music { filename = \"music.mp3\" order = const 1 }", "NOSOUND", 28, false},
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

// Music that ends before the demo: the timer goes on from its end, so the
// demo's 4 s take the 100 pictures they take without music, neither a repeated
// picture at the end of the music nor one more at the end of the demo.
TEST(MusicPlayerRun, MusicEndingBeforeTheDemoKeepsItsPictures) {
  const char* players[] = {
      "",
      "create ModulePlayer music { filename = \"short.it\" }\nplay music 0 100 0 1 0\n",  // 1.32 s
      "create Mp3Player music { filename = \"short.mp3\" }\nplay music 0 100 0 1 0\n",    // 1 s
      ("wait 0.4\ncreate ModulePlayer music { filename = \"short.it\" time_offset = const 0.4 }\n"
       "play music 0 100 0 1 0\n"),
  };
  for (const char* player : players) {
    SCOPED_TRACE(player);
    ScopedDemoDir dir;
    writeFile("short.it", makeTestModule(ModuleFormat::It, 1, 11));
    ASSERT_TRUE(encodeTestMp3("short.mp3", 44100, 2, 1));
    CapturedRun run = runCaptured(dir, std::string(player) + "wait 4\nend\n");
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardError;
    EXPECT_EQ(run.pictures, 100);
  }
}

// Music that cannot be played: the demo runs on its timer to its end with exit
// status 0; the log says "loading of F failed" and standard error names the
// file and why, once. A file with no MPEG audio where its audio starts (PCM
// WAV files from sox and python3, text) is such a file, never played as the
// noise libmpg123 would make of the chance headers it finds in it.
TEST(MusicPlayerRun, MusicThatCannotBePlayedIsSaidOnStandardError) {
  struct Case {
    std::string player;
    std::string file;
    std::string reason;
    bool archive = false;
  } cases[] = {
      {"ModulePlayer", "missing.xm", "No such file or directory"},
      {"Mp3Player", "missing.mp3", "No such file or directory"},
      {"ModulePlayer", "inside.xm", "No such file or directory", true},  // only inside the archive
      {"ModulePlayer", "text.xm", "libopenmpt: error loading file"},
      {"ModulePlayer", "empty.it", "the file is empty"},
      {"Mp3Player", "text.mp3", "no MPEG audio frame where its audio starts"},
      {"Mp3Player", "sox.mp3", "a WAV file of other audio, not MPEG"},
      {"Mp3Player", "python.mp3", "a WAV file of other audio, not MPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScopedDemoDir dir;
    writeFile("text.xm", "not a module at all, only words\n");
    writeFile("text.mp3", "not an MP3 either, only words\n");
    writeFile("empty.it", "");
    ASSERT_TRUE(writeWavWithSox(dir.path() + "/sox.mp3"));
    ASSERT_TRUE(writeWavWithPython(dir.path() + "/python.mp3"));
    std::string mainText = "execute " + c.player + " { filename = \"" + c.file + "\" }\nwait 1\nend\n";
    if (c.archive)
      writeZip("demo.zip", {{"main.txt", mainText},
                            {"police.pcx", glyphSheetBytes()},
                            {"inside.xm", makeTestModule(ModuleFormat::Xm, 1, 16)}});
    CapturedRun run = runCaptured(dir, mainText, c.archive ? "ARCHIVE demo.zip" : "");
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardError;
    const std::string said = "demoplayer: could not load " + c.file + " (" + c.reason + "), the demo runs on its timer\n";
    EXPECT_EQ(run.result.standardError, said);
    EXPECT_TRUE(logHasInOrder({"loading of " + c.file, "loading of " + c.file + " failed", "playing of " + c.file}));
    EXPECT_EQ(run.pictures, 25) << "1 s on the timer";
    ASSERT_TRUE(run.wav.wellFormed);
    EXPECT_EQ(peakOf(run.wav, 0, run.wav.samples.size() / 2), 0) << "nothing is played";
  }
}

// A 48 kHz MP3 made by lame plays at its own speed: two clicks 18 s apart in
// the file are 18 s apart in what the player mixes (they came 6.8 ms early).
TEST(MusicPlayerRun, AnMp3At48kHzPlaysAtItsOwnSpeed) {
  ScopedDemoDir dir;
  ASSERT_TRUE(encodeClickMp3("clicks.mp3", 48000, 20, {24000, 24000 + 18 * 48000}));
  CapturedRun run = runCaptured(dir, "execute Mp3Player { filename = \"clicks.mp3\" }\nwait 19\nend\n");
  EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  ASSERT_TRUE(run.wav.wellFormed);
  std::vector<size_t> clicks;
  for (size_t frame = 0; frame < run.wav.samples.size() / 2; ++frame) {
    if (std::abs(static_cast<int>(run.wav.samples[2 * frame])) < 16384) continue;
    clicks.push_back(frame);
    frame += 4410;
  }
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_NEAR(static_cast<double>(clicks[0]), 22050.0, 8.0) << "half a second in";
  EXPECT_NEAR(static_cast<double>(clicks[1] - clicks[0]), 18.0 * 44100, 2.0);
}

// An IT module with random volume, panning and vibrato is mixed differently
// on every run (libopenmpt seeds its own generator), but its clock is not: with
// no sound mover following its level, the pictures of two runs are the same.
TEST(MusicPlayerRun, PicturesOfAModuleWithRandomEffectsAreTheSameEveryRun) {
  std::vector<std::vector<std::string>> runs;
  for (int attempt = 0; attempt < 2; ++attempt) {
    ScopedDemoDir dir;
    writeFile("random.it", makeRandomVariationIt(4, 16));
    CapturedRun run = runCaptured(dir,
                                  "create ModulePlayer music { filename = \"random.it\" }\n"
                                  "play music 0 100 0 1 0\n"
                                  "create FillColor32bpp glow { color = create Vector3 rising = "
                                  "linear [ ( 0 , 0 , 0 ) , ( 255 , 128 , 64 ) , 0.5 ] }\n"
                                  "play glow 0 100 0 1 1\nwait 2\nend\n");
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
    ASSERT_EQ(run.pictures, 50);
    ASSERT_TRUE(run.wav.wellFormed);
    EXPECT_GT(peakOf(run.wav, 0, 50 * kFrameSamples), 2000) << "the module is heard";
    std::vector<std::string> pictures = capturedPictures(dir, run);
    EXPECT_NE(pictures.front(), pictures.back()) << "the glow rises with the music's clock";
    runs.push_back(std::move(pictures));
  }
  for (size_t n = 0; n < runs[0].size(); ++n) EXPECT_EQ(runs[0][n], runs[1][n]) << "picture " << n;
}

// At 60 pictures a second, whose picture is no whole number of milliseconds,
// a demo whose music starts at an order gives the same pictures with sound
// and under NOSOUND, before and after the music's end: a colour that swings
// 25 steps a millisecond shows any difference of clock.
TEST(MusicPlayerRun, AtSixtyPicturesASecondThePicturesAreTheSameWithOrWithoutSound) {
  struct Case {
    const char* player;
    // Half a picture short of 4 s after the clock's start: 240 pictures, as
    // the picture after the start reads 1/60 s past it (the picture that
    // started the music had its first 1/60 s mixed).
    const char* waitUntil;
  } cases[] = {
      {"ModulePlayer { filename = \"music.mod\" order = const 2 time_offset = const 2.5 }", "10.332"},
      {"Mp3Player { filename = \"music.mp3\" order = const 3 }", "6.992"},  // its end comes 1 s in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    std::vector<std::vector<std::string>> runs;
    for (const char* flags : {"", "NOSOUND"}) {
      ScopedDemoDir dir;
      writeFile("music.mod", makeTestModule(ModuleFormat::Mod, 4, 16));
      ASSERT_TRUE(encodeTestMp3("music.mp3", 44100, 2, 4));
      CapturedRun run = runCaptured(dir,
                                    std::string("execute ") + c.player +
                                        "\ncreate FillColor32bpp swing { color = create Vector3 wave = sinus [ "
                                        "( 128 , 128 , 128 ) , ( 127 , 127 , 127 ) , 200 ] }\n"
                                        "play swing 0 100 0 1 0\nwait " + c.waitUntil + "\nend\n",
                                    flags, 60);
      ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
      EXPECT_EQ(run.pictures, 240);
      EXPECT_EQ(run.hasAudio, *flags == 0) << "under NOSOUND the capture has no audio.wav";
      runs.push_back(capturedPictures(dir, run));
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t n = 0; n < runs[0].size(); ++n) EXPECT_EQ(runs[0][n], runs[1][n]) << "picture " << n;
  }
}
