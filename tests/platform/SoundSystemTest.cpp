/*
 * Runs the sound system on the picture clock instead of a sound card: framePresented mixes one
 * picture's worth of sound, so positions, levels and captured samples come out as exact numbers.
 * The tests load or open a piece, play it, step some pictures and read the state back. Where a
 * capture folder is given, they also read its audio.wav after close. RenderedRun holds the set-up
 * they share, and the last tests make their own system for other options or for the silent
 * backend.
 */
#include "platform/SoundSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/Display.h"
#include "support/TestMusic.h"
#include "support/TestSupport.h"

namespace {
constexpr int kRate = 44100;
constexpr int kFps = 25;
// The division must leave no remainder, as 44100 / 25 = 1764 does, because the tests turn picture
// counts into sample positions with it. At 24 pictures a second it would be 1837.5 cut to 1837,
// and the expected lengths would drift from the real ones.
constexpr int kFrameSamples = kRate / kFps;  // 1764 stereo frames a picture

// A headless system at 25 pictures a second, already initialised when the constructor returns. Its
// checks are EXPECTs, so a failed init is reported but the test body still runs.
struct RenderedRun {
  std::unique_ptr<SoundSystem> system;
  explicit RenderedRun(const std::string& captureDir = "") {
    PlatformOptions options;
    options.headless = true;
    options.framesPerSecond = kFps;
    options.captureDir = captureDir;
    system = makeSoundSystem(options);
    EXPECT_FALSE(system->outdatedLibrary());
    // Output is there only once init has succeeded, so this has to be asked before the init call
    // below.
    EXPECT_FALSE(system->hasOutput()) << "before init";
    EXPECT_TRUE(system->init(kRate, 32));
    EXPECT_TRUE(system->hasOutput());
  }
  // Moves the music on by 40 ms a call without sleeping. Between calls the positions stand still,
  // so a test may read them as often as it likes.
  void frames(int count) {
    for (int i = 0; i < count; ++i) system->framePresented();
  }
};
}  // namespace

TEST(RenderedSound, ModulesPlayTheirLengthInStepWithTheFrames) {
  for (const TestModuleFormat& format : kTestModuleFormats) {
    SCOPED_TRACE(format.extension);
    ScopedDemoDir dir;
    std::string name = std::string("song.") + format.extension;
    writeFile(name, makeTestModule(format.format, 2, 16));  // 3.84 s: 96 pictures at 25 per second
    {
      // The run lives in its own block and is closed at its end, so audio.wav is complete before
      // it is read back below.
      RenderedRun run(dir.path());
      int module = run.system->loadModule(name);
      ASSERT_NE(module, 0);
      EXPECT_EQ(run.system->moduleTimeMs(module), 0);
      run.system->playModule(module);
      for (int frame = 1; frame <= 96; ++frame) {
        run.frames(1);
        // Checked after each picture rather than once at the end, so a clock that jumps and
        // catches up later fails too. 96 pictures of 40 ms make 3840 ms, the module's whole
        // length.
        ASSERT_EQ(run.system->moduleTimeMs(module), frame * 40) << "frame " << frame;
      }
      run.frames(4);
      EXPECT_TRUE(run.system->moduleFinished(module));
      // Four pictures past the end would be 4000 ms, but the position stays at the module's
      // length.
      EXPECT_EQ(run.system->moduleTimeMs(module), 3840);
      run.system->close();
    }
    TestWav wav = readTestWav(dir.path() + "/audio.wav");
    EXPECT_TRUE(wav.wellFormed);
    // Left and right values are counted apart: 2 * 100 pictures * 1764 = 352800. The 100 takes in
    // the four pictures after the music's end, which are written as silence and not left out.
    EXPECT_EQ(wav.samples.size(), 2u * 100 * kFrameSamples);
    // The ranges given to peakOf count stereo frames, not single values, so kRate / 10 is the
    // first tenth of a second.
    EXPECT_GT(peakOf(wav, 0, kRate / 10), 8000) << "the first chord is heard";
    EXPECT_GT(peakOf(wav, 3 * kRate, 3 * kRate + kRate / 10), 8000) << "it still sounds after 3 s";
    EXPECT_EQ(peakOf(wav, 96 * kFrameSamples, 100 * kFrameSamples), 0) << "silence after the end";
  }
}

// A module's decoder is made on a worker thread; set-orders asked while it
// loads are applied before its first mix, so the music is the same whether
// the first position is asked at once (which waits for the decoder) or only
// after frames were mixed.
TEST(RenderedSound, SetOrdersAskedWhileTheModuleLoadsSoundAsIfItHadLoadedAtOnce) {
  ScopedDemoDir dir;
  writeFile("song.xm", makeTestModule(ModuleFormat::Xm, 3, 16));  // orders start at 0, 1.92 and 3.84 s
  std::string wavs[2];
  // Both passes make the same calls but for one position query, and each captures to its own
  // folder so that neither overwrites the other's file.
  for (bool askAtOnce : {true, false}) {
    SCOPED_TRACE(askAtOnce);
    std::string capture = dir.path() + (askAtOnce ? "/at-once" : "/after-frames");
    std::filesystem::create_directories(capture);
    {
      RenderedRun run(capture);
      int module = run.system->loadModule("song.xm");
      ASSERT_NE(module, 0);
      run.system->playModule(module);
      run.system->setModuleOrder(module, 1);
      run.system->setModuleOrder(module, 9999);  // past the song: ignored
      run.system->setModuleMasterVolume(module, 128);
      if (askAtOnce) {
        // The query itself is the difference between the passes: it cannot answer 1920 until the
        // decoder is there and the set-order applied.
        EXPECT_EQ(run.system->moduleTimeMs(module), 1920);
      }
      run.frames(10);
      // 1920 ms for order 1 plus 10 pictures of 40 ms. The later request for order 9999 has not
      // undone the valid one.
      EXPECT_EQ(run.system->moduleTimeMs(module), 2320);
      EXPECT_GT(run.system->channelLevel(0), 0.0f);
      run.system->close();
    }
    wavs[askAtOnce ? 0 : 1] = readFile(capture + "/audio.wav");
  }
  // Two empty strings would compare equal, so the comparison below means something only if sound
  // was captured.
  EXPECT_FALSE(wavs[0].empty());
  EXPECT_EQ(wavs[0], wavs[1]);
}

// Freed, or the system closed, while the decoder is still being made: the
// worker is waited for and nothing is left behind.
TEST(RenderedSound, AModuleFreedWhileItLoadsIsGone) {
  ScopedDemoDir dir;
  writeFile("song.xm", makeTestModule(ModuleFormat::Xm, 1, 16));
  RenderedRun run;
  int freed = run.system->loadModule("song.xm");
  ASSERT_NE(freed, 0);
  run.system->freeModule(freed);
  // Reads zero because the handle no longer names a module, not because the module has yet to
  // start.
  EXPECT_EQ(run.system->moduleTimeMs(freed), 0);
  EXPECT_FALSE(run.system->moduleFinished(freed));
  int closed = run.system->loadModule("song.xm");
  ASSERT_NE(closed, 0);
  run.system->playModule(closed);
  // Closes with the module still loaded and playing, so close has to release what was never freed
  // by hand.
  run.system->close();
  EXPECT_EQ(run.system->moduleTimeMs(closed), 0);
}

TEST(RenderedSound, SetOrderStartsAtTheSongTimeOfThatOrder) {
  ScopedDemoDir dir;
  writeFile("song.xm", makeTestModule(ModuleFormat::Xm, 3, 16));  // orders start at 0, 1.92 and 3.84 s
  RenderedRun run;
  int module = run.system->loadModule("song.xm");
  run.system->playModule(module);
  run.system->setModuleOrder(module, 2);
  // The position jumps as soon as the order is set, before any picture is mixed.
  EXPECT_EQ(run.system->moduleTimeMs(module), 3840);
  run.frames(10);
  EXPECT_EQ(run.system->moduleTimeMs(module), 4240);
  // Orders count from 0, so a song of three ends at order 2 and 3 is the first one outside it;
  // 9999 is far outside.
  run.system->setModuleOrder(module, 3);  // past the song: ignored
  run.system->setModuleOrder(module, 9999);
  EXPECT_EQ(run.system->moduleTimeMs(module), 4240);
  // 4240 ms plus 48 pictures of 40 ms would be 6160, past the song's 5760, so the position must
  // stop at the end.
  run.frames(48);
  EXPECT_TRUE(run.system->moduleFinished(module));
  EXPECT_EQ(run.system->moduleTimeMs(module), 5760);
}

TEST(RenderedSound, Mp3SeeksToTheSampleAndPlaysToItsEnd) {
  ScopedDemoDir dir;
  ASSERT_TRUE(encodeTestMp3("tone.mp3", 32000, 1, 5));  // resampled to 44100 on the way out
  RenderedRun run;
  int stream = run.system->openStream("tone.mp3");
  ASSERT_NE(stream, 0);
  // The return value is the mixer channel, not a success flag: 0 is the first channel and a
  // failure gives -1.
  EXPECT_EQ(run.system->playStream(stream), 0);
  run.system->setStreamTimeMs(stream, 2000);
  EXPECT_EQ(run.system->streamTimeMs(stream), 2000);
  run.frames(5);
  EXPECT_EQ(run.system->streamTimeMs(stream), 2200);
  // The tone's amplitude is 0.3 during its third second: the seek landed there.
  EXPECT_NEAR(run.system->channelLevel(0), testToneAmplitude(2), 0.03);
  // 2200 ms plus 72 * 40 ms is 5080, just over the five seconds of the tone, so the stream
  // finishes and its position is held at 5000.
  run.frames(72);
  EXPECT_TRUE(run.system->streamFinished(stream));
  EXPECT_EQ(run.system->streamTimeMs(stream), 5000);
  run.system->setStreamTimeMs(stream, 60000);  // past the end: the end
  EXPECT_EQ(run.system->streamTimeMs(stream), 5000);
}

// Channels are given out in the order pieces start playing, so the module must be played before
// the stream for the numbers 0 and 1 below to hold.
TEST(RenderedSound, ChannelsLevelsAndVolumes) {
  ScopedDemoDir dir;
  writeFile("song.mod", makeTestModule(ModuleFormat::Mod, 1, 64));
  ASSERT_TRUE(encodeTestMp3("tone.mp3", 44100, 2, 2));
  RenderedRun run;
  int module = run.system->loadModule("song.mod");
  int stream = run.system->openStream("tone.mp3");
  run.system->playModule(module);
  EXPECT_EQ(run.system->playStream(stream), 1) << "channel 0 is the module's";
  EXPECT_EQ(run.system->playStream(stream), 1) << "playing again keeps the channel";
  run.frames(1);
  float moduleLevel = run.system->channelLevel(0);
  EXPECT_GT(moduleLevel, 0.2f);
  EXPECT_NEAR(run.system->channelLevel(1), testToneAmplitude(0), 0.03);
  EXPECT_EQ(run.system->channelLevel(2), 0.0f);
  EXPECT_EQ(run.system->channelLevel(-1), 0.0f);

  run.system->setModuleMasterVolume(module, 0);
  // Volumes run to 255, and 51 / 255 is one fifth, the factor expected of the level below.
  run.system->setChannelVolume(1, 51);  // a fifth
  // Levels are those of the last mixed picture, so a picture is mixed after each volume change
  // before they are read.
  run.frames(1);
  EXPECT_EQ(run.system->channelLevel(0), 0.0f);
  EXPECT_NEAR(run.system->channelLevel(1), testToneAmplitude(0) / 5, 0.01);
  run.system->setChannelVolume(0, 255);  // the module's channel sets its master volume
  run.frames(1);
  // The tolerance is wide because the module has played on by two pictures since moduleLevel was
  // taken.
  EXPECT_NEAR(run.system->channelLevel(0), moduleLevel, 0.05);

  run.system->stopModule(module);
  // Stopping clears the level at once, with no picture mixed in between.
  EXPECT_EQ(run.system->channelLevel(0), 0.0f);
  int stopped = run.system->moduleTimeMs(module);
  run.frames(3);
  EXPECT_EQ(run.system->moduleTimeMs(module), stopped) << "a stopped module keeps its place";
  run.system->freeModule(module);
  EXPECT_EQ(run.system->moduleTimeMs(module), 0) << "a freed handle is no module";
}

TEST(RenderedSound, BadFilesAndHandlesAreHarmless) {
  ScopedDemoDir dir;
  writeFile("empty.mod", "");
  writeFile("text.xm", "not a module at all, only words");
  writeFile("text.mp3", std::string(5000, 'x'));
  writeFile("song.it", makeTestModule(ModuleFormat::It, 1, 8));
  RenderedRun run;
  // Each file goes through both loaders, so a module name given to the stream loader, and the
  // reverse, must also yield 0.
  for (const char* name : {"missing.mod", "empty.mod", "text.xm", "text.mp3"}) {
    EXPECT_EQ(run.system->loadModule(name), 0) << name;
    EXPECT_EQ(run.system->openStream(name), 0) << name;
  }
  int module = run.system->loadModule("song.it");
  ASSERT_NE(module, 0);
  EXPECT_EQ(run.system->openStream("song.it"), 0);
  // Handles that name nothing while a real module is loaded: zero, a negative one, and two built
  // from the live handle by changing its value. Neither of those two may be taken for the module
  // itself.
  for (int handle : {0, -1, module + 8, module | 0x40000000}) {
    run.system->playModule(handle);
    run.system->setModuleOrder(handle, 1);
    run.system->setModuleMasterVolume(handle, 1000);
    run.system->stopModule(handle);
    run.system->freeModule(handle);
    EXPECT_EQ(run.system->playStream(handle), -1);
    run.system->setStreamTimeMs(handle, 1000);
    run.system->stopStream(handle);
    run.system->closeStream(handle);
    EXPECT_EQ(run.system->moduleTimeMs(handle), 0);
    EXPECT_EQ(run.system->streamTimeMs(handle), 0);
    EXPECT_FALSE(run.system->moduleFinished(handle));
    EXPECT_FALSE(run.system->streamFinished(handle));
  }
  run.system->closeStream(module);  // the wrong kind: the module stays
  EXPECT_EQ(run.system->moduleTimeMs(module), 0);
  run.system->playModule(module);
  run.frames(2);
  // Two pictures from the start give 80 ms, which shows that none of the calls with bad handles or
  // of the wrong kind stopped, moved or freed the module.
  EXPECT_EQ(run.system->moduleTimeMs(module), 80);
  run.system->setChannelVolume(99, 0);
  run.system->setChannelVolume(-5, 0);
  run.system->close();
  run.system->close();
  EXPECT_EQ(run.system->loadModule("song.it"), 0) << "closed: nothing loads";
}

TEST(RenderedSound, TheMusicTableHasEightPlaces) {
  ScopedDemoDir dir;
  writeFile("song.s3m", makeTestModule(ModuleFormat::S3m, 1, 4));
  RenderedRun run;
  std::vector<int> handles;
  for (int i = 0; i < 8; ++i) handles.push_back(run.system->loadModule("song.s3m"));
  EXPECT_EQ(std::count(handles.begin(), handles.end(), 0), 0);
  EXPECT_EQ(run.system->loadModule("song.s3m"), 0);
  run.system->freeModule(handles[3]);
  int again = run.system->loadModule("song.s3m");
  EXPECT_NE(again, 0);
  // A caller still holding the old handle must not reach the new module, so the freed value is not
  // handed out for the next load.
  EXPECT_NE(again, handles[3]) << "a place taken again gets a new handle";
}

// The file is a valid module, so the zero from loadModule comes from the backend and not from bad
// input. init still returns true, which lets a run go on without sound; hasOutput is what tells
// the two cases apart.
TEST(NullSound, EveryLoadFailsAndEveryCallIsHarmless) {
  ScopedDemoDir dir;
  writeFile("song.mod", makeTestModule(ModuleFormat::Mod, 1, 16));
  std::unique_ptr<SoundSystem> system = makeNullSoundSystem();
  EXPECT_FALSE(system->outdatedLibrary());
  EXPECT_TRUE(system->init(kRate, 32));
  EXPECT_FALSE(system->hasOutput()) << "its failed loads are told as a missing device";
  EXPECT_EQ(system->loadModule("song.mod"), 0);
  EXPECT_EQ(system->openStream("song.mod"), 0);
  system->playModule(0);
  system->setModuleOrder(0, 3);
  EXPECT_EQ(system->playStream(0), -1);
  system->framePresented();
  EXPECT_EQ(system->moduleTimeMs(0), 0);
  EXPECT_EQ(system->channelLevel(0), 0.0f);
  system->close();
}

TEST(RenderedSound, CaptureFolderThatCannotBeWrittenIsAPlatformError) {
  PlatformOptions options;
  options.framesPerSecond = kFps;
  options.captureDir = "/nonexistent-folder-for-demoplayer-tests";
  std::unique_ptr<SoundSystem> system = makeSoundSystem(options);
  // The failure comes from init, not from makeSoundSystem, and as an exception rather than a false
  // return.
  EXPECT_THROW(system->init(kRate, 32), PlatformError);
}

// A module that ends after 0.96 s and a stream played over it: the capture is
// their sum while both sound, and the stream alone after the module's end.
TEST(RenderedSound, PiecesPlayingTogetherAreAdded) {
  ScopedDemoDir dir;
  writeFile("song.mod", makeTestModule(ModuleFormat::Mod, 1, 8));
  ASSERT_TRUE(encodeTestMp3("tone.mp3", 44100, 2, 3));
  // Renders 50 pictures with the chosen pieces and returns the samples. Folder names differ by
  // choice (/ms, /m-, /-s), so the three captures stay apart.
  auto capture = [&](bool module, bool stream) {
    std::string folder = dir.path() + (module ? "/m" : "/-") + (stream ? "s" : "-");
    std::filesystem::create_directory(folder);
    {
      RenderedRun run(folder);
      if (module) run.system->playModule(run.system->loadModule("song.mod"));
      if (stream) run.system->playStream(run.system->openStream("tone.mp3"));
      run.frames(50);
      run.system->close();
    }
    return readTestWav(folder + "/audio.wav").samples;
  };
  std::vector<int16_t> both = capture(true, true), moduleOnly = capture(true, false), streamOnly = capture(false, true);
  ASSERT_EQ(both.size(), 2u * 50 * kFrameSamples);
  ASSERT_EQ(moduleOnly.size(), both.size());
  ASSERT_EQ(streamOnly.size(), both.size());
  // An index into interleaved values: 24 pictures of 40 ms are the module's 0.96 s, and 2 * 24 *
  // 1764 = 84672.
  const size_t moduleEnd = 2 * 24 * static_cast<size_t>(kFrameSamples);
  int largestError = 0;
  for (size_t i = 0; i < moduleEnd; ++i) {
    // Loud passages can add up past 16 bits, so the expected sum is held to the same limits as the
    // mix, -32767 to 32767.
    int sum = std::clamp(moduleOnly[i] + streamOnly[i], -32767, 32767);
    largestError = std::max(largestError, std::abs(both[i] - sum));
  }
  EXPECT_LE(largestError, 1) << "the sum, up to rounding";
  // No tolerance here: a finished module must add nothing at all, not even a rounding step.
  EXPECT_TRUE(std::equal(both.begin() + moduleEnd, both.end(), streamOnly.begin() + moduleEnd));
  // Shows that the stream really sounds in this stretch, since two silent tails would also be
  // equal.
  EXPECT_GT(peakOf(TestWav{true, streamOnly}, 24 * kFrameSamples, 50 * kFrameSamples), 2000);
}

// At 1000 pictures a second each picture mixes 44 or 45 frames of sound
// (44.1 on average); the position read after picture k is k ms, neither the
// millisecond below (a repeated time) nor one skipped.
TEST(RenderedSound, PositionsAreToTheNearestMillisecond) {
  ScopedDemoDir dir;
  writeFile("song.mod", makeTestModule(ModuleFormat::Mod, 1, 16));
  PlatformOptions options;
  options.headless = true;
  options.framesPerSecond = 1000;
  std::unique_ptr<SoundSystem> system = makeSoundSystem(options);
  ASSERT_TRUE(system->init(kRate, 32));
  int module = system->loadModule("song.mod");
  system->playModule(module);
  for (int frame = 1; frame <= 300; ++frame) {
    system->framePresented();
    // Cutting off the fraction would fail at once: 44 frames are 0.998 ms, which must read as 1
    // and not 0.
    ASSERT_EQ(system->moduleTimeMs(module), frame) << "frame " << frame;
  }
  system->close();
}
