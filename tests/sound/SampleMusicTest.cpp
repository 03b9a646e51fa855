// The sample demo's music, as committed, plays through the rendered sound
// system: sound for the whole 34 seconds of the demo, then its end.
#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "sound/DemoClock.h"
#include "support/TestMusic.h"
#include "support/TestSupport.h"

TEST(SampleMusic, PlaysAsLongAsTheDemoThenEnds) {
  ScopedDemoDir dir;
  writeFile("music.xm", readFile(DEMOPLAYER_SOURCE_DIR "/demos/sample/music.xm"));
  {
    DeterministicRun run(dir.path());
    startModule("music.xm", 0, 0.0f);
    ASSERT_TRUE(musicLoaded());
    for (int frame = 0; frame < 36 * DeterministicRun::kFps; ++frame) run.frame();
    closeSound();
  }
  TestWav wav = readTestWav(dir.path() + "/audio.wav");
  ASSERT_TRUE(wav.wellFormed);
  constexpr size_t kSecond = 44100;
  for (size_t second = 0; second < 33; ++second)
    EXPECT_GT(peakOf(wav, second * kSecond, (second + 1) * kSecond), 8000) << "second " << second;
  EXPECT_GT(peakOf(wav, 33 * kSecond, 34 * kSecond), 1000) << "the last chord rings to the demo's end";
  EXPECT_LT(peakOf(wav, 35 * kSecond, 36 * kSecond), 100) << "the song is over";
  EXPECT_LT(peakOf(wav, 0, 36 * kSecond), 32767) << "nothing clips";
}
