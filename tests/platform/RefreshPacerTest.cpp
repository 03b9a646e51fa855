// The 60 Hz grid that paces the presents of real-time runs nothing else
// paces: each present waits for the first tick after it, never for a tick
// already given, and a late frame skips the ticks it missed.
#include "platform/RefreshPacer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace {
// A clock the test sets; the pacer's waits are not run here.
class SetClock final : public TimeSource {
 public:
  double now() const override { return seconds; }
  double seconds = 0.0;
};

constexpr double kTick = 1.0 / RefreshPacer::kTicksPerSecond;
}  // namespace

TEST(RefreshPacer, EachPresentWaitsForTheNextTickOfTheGrid) {
  SetClock clock;
  RefreshPacer pacer(clock);
  const struct {
    double presentAt;  // seconds after the grid's start at 100
    double tick;       // the tick waited for, in ticks after the start
  } steps[] = {
      {0.0, 1},             // the first present lays the grid
      {kTick, 2},           // a present right at a tick waits for the next
      {2 * kTick + 0.001, 3},
      {3 * kTick - 0.001, 4},  // a present before a tick given waits past it
      {10 * kTick + 0.005, 11},  // a late frame waits for the next tick to come, not for those missed
      {10 * kTick + 0.006, 12},
      {60 * kTick, 61},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.presentAt);
    EXPECT_NEAR(pacer.nextTickAfter(100.0 + step.presentAt), 100.0 + step.tick * kTick, 1e-9);
  }
}

TEST(RefreshPacer, PresentsInASecondAreAtMostItsTicksAndOne) {
  // However fast the frames come, the grid lets one through per tick.
  SetClock clock;
  RefreshPacer pacer(clock);
  int presents = 0;
  for (double now = 5.0; now < 6.0; ++presents) now = pacer.nextTickAfter(now + 1e-6);
  EXPECT_LE(presents, 61);
}

TEST(RefreshPacer, WaitsUntilTheTickOnTheClock) {
  // On the steady clock the first wait lays the grid at its start, so the
  // k-th wait ends k ticks or more after it (a sleep may only run long).
  SteadyTimeSource steady;
  RefreshPacer pacer(steady);
  const double start = steady.now();
  for (int k = 1; k <= 2; ++k) {
    pacer.waitForNextTick();
    EXPECT_GE(steady.now() - start, k * kTick);
  }
}

// A headless run in real time presents one frame per tick at most: over the
// 2 s of its script, some 120 frames, not the hundreds of thousands an
// unpaced loop makes (counted by capturing one frame in 50). A slow machine
// only makes fewer.
TEST(RefreshPacer, AHeadlessRealTimeRunPresentsAtMostOneFramePerTick) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("main.txt", "wait 2\nend\n");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_CAPTURE=" + dir.path() + "/capture",
                                             "DEMOPLAYER_CAPTURE_EVERY=50"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  int captured = 0;
  for (const auto& entry : std::filesystem::directory_iterator("capture"))
    if (entry.path().extension() == ".png") ++captured;
  EXPECT_GE(captured, 1);
  EXPECT_LE(captured, 3) << "at most 150 presents in 2 s";
}
