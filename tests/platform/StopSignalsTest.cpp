// The stop signals' handlers in this process: a signal is only noted, the
// first one is kept, one ignored at the first install stays ignored, and the
// actions found are put back. Each test starts from the default actions,
// whatever this program was started with (nohup, a script's background job),
// and leaves the actions it found.
#include "platform/StopSignals.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

namespace {
constexpr int kSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

void (*handlerOf(int signal))(int) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

class StopSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < kSignalCount; ++k) {
      sigaction(kStopSignals[k], nullptr, &found_[k]);
      std::signal(kStopSignals[k], SIG_DFL);
    }
  }
  void TearDown() override {
    resetStopSignalsForTests();
    for (int k = 0; k < kSignalCount; ++k) sigaction(kStopSignals[k], &found_[k], nullptr);
  }

 private:
  struct sigaction found_[kSignalCount] = {};
};
}  // namespace

TEST_F(StopSignals, TheFirstSignalIsNotedAndTheProcessGoesOn) {
  catchStopSignals();
  EXPECT_EQ(caughtStopSignal(), 0);
  raise(SIGTERM);
  EXPECT_EQ(caughtStopSignal(), SIGTERM);
  raise(SIGINT);
  raise(SIGHUP);
  EXPECT_EQ(caughtStopSignal(), SIGTERM);
}

TEST_F(StopSignals, ASignalIgnoredAtTheFirstInstallStaysIgnored) {
  std::signal(SIGHUP, SIG_IGN);
  catchStopSignals();
  catchStopSignals();  // the second install keeps what the first found
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  raise(SIGHUP);
  EXPECT_EQ(caughtStopSignal(), 0);
  releaseStopSignals();
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  resetStopSignalsForTests();
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
}

TEST_F(StopSignals, ReleaseAndCatchSwapTheHandlersAndResetPutsBackWhatWasThere) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ASSERT_EQ(handlerOf(signal), SIG_DFL);
  catchStopSignals();
  const auto noting = handlerOf(SIGINT);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_NE(handlerOf(signal), SIG_DFL);
  releaseStopSignals();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_NE(handlerOf(signal), SIG_DFL);
    EXPECT_NE(handlerOf(signal), noting);
  }
  catchStopSignals();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(handlerOf(signal), noting);
  raise(SIGINT);
  resetStopSignalsForTests();
  EXPECT_EQ(caughtStopSignal(), 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(handlerOf(signal), SIG_DFL);
}

TEST_F(StopSignals, NamesAndExitStatuses) {
  const struct {
    int signal;
    const char* name;
    int status;
  } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129}};
  for (const auto& c : cases) {
    EXPECT_STREQ(stopSignalName(c.signal), c.name);
    EXPECT_EQ(stopSignalExitStatus(c.signal), c.status);
  }
}

// While the error box waits, a stop signal ends the process as its default
// action would, and a child process (the box's helper, which SDL starts) ends
// with it instead of keeping the box on screen. Run in a keeper process that
// reaps the orphaned child, so its end can be seen.
TEST_F(StopSignals, AfterReleaseASignalEndsTheProcessAndItsChildren) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(stopSignalName(signal));
    const pid_t keeper = fork();
    ASSERT_GE(keeper, 0);
    if (keeper == 0) {
      prctl(PR_SET_CHILD_SUBREAPER, 1);
      const pid_t player = fork();
      if (player == 0) {
        const pid_t helper = fork();
        if (helper == 0) {
          alarm(10);  // a helper left behind ends by SIGALRM, and says so
          for (;;) pause();
        }
        catchStopSignals();
        releaseStopSignals();
        raise(signal);
        _exit(0);
      }
      int playerStatus = 0;
      waitpid(player, &playerStatus, 0);
      int helperStatus = 0;
      const pid_t helper = wait(&helperStatus);  // the only child left
      const bool playerEnded = WIFSIGNALED(playerStatus) && WTERMSIG(playerStatus) == signal;
      const bool helperEnded = helper > 0 && WIFSIGNALED(helperStatus) && WTERMSIG(helperStatus) == signal;
      _exit((playerEnded ? 0 : 1) | (helperEnded ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(waitpid(keeper, &status, 0), keeper);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the process went on";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the child was left behind";
  }
}
