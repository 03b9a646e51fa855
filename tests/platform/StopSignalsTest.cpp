// The stop signals' handlers in this process: a signal is only noted, the
// first one is kept, one ignored at the first install stays ignored, and the
// actions found are put back.
#include "platform/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {
void (*handlerOf(int signal))(int) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

class StopSignals : public ::testing::Test {
 protected:
  void TearDown() override { resetStopSignalsForTests(); }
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
  std::signal(SIGHUP, SIG_DFL);
}

TEST_F(StopSignals, ReleaseGivesTheDefaultActionAndResetPutsBackWhatWasThere) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ASSERT_EQ(handlerOf(signal), SIG_DFL);
  catchStopSignals();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_NE(handlerOf(signal), SIG_DFL);
  releaseStopSignals();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(handlerOf(signal), SIG_DFL);
  catchStopSignals();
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
