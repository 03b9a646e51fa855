// The error box of a run with a window, on SDL's dummy video driver (asked
// for by name, so the run keeps its window) with no X or Wayland display.
// SDL shows the box through a helper, zenity, which it runs from PATH; each
// test puts a zenity of its own first on PATH, so whether one is installed
// changes nothing.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/TestSupport.h"

namespace {
// A zenity in `folder`/bin running the shell script `body`; gives the PATH
// setting that finds it first.
std::string fakeZenity(const std::string& folder, const std::string& body) {
  const std::string bin = folder + "/bin";
  mkdir(bin.c_str(), 0755);
  writeFile(bin + "/zenity", "#!/bin/sh\n" + body);
  chmod((bin + "/zenity").c_str(), 0755);
  const char* path = std::getenv("PATH");
  return "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin");
}

const std::vector<std::string> kWindowWithoutScreen = {"DEMOPLAYER_HEADLESS", "DISPLAY", "WAYLAND_DISPLAY",
                                                       "SDL_VIDEODRIVER=dummy"};

// True when process `pid` is gone, or a zombie no one has reaped yet.
bool processEnded(pid_t pid) {
  std::istringstream stat(readFile("/proc/" + std::to_string(pid) + "/stat"));
  std::string number, name, state;
  if (!(stat >> number >> name >> state)) return true;
  return state == "Z" || state == "X";
}
}  // namespace

// The error is on standard error, then the reason the box failed: zenity
// cannot start (as when it is not installed) and there is no X display.
TEST(ErrorBox, ABoxThatCannotBeShownSaysWhy) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("main.txt", "Play\n");
  std::vector<std::string> environment = kWindowWithoutScreen;
  environment.push_back(fakeZenity(dir.path(), "exit 129\n"));  // what SDL's child gives when zenity is missing
  RunResult run = runDemoplayer(dir.path(), environment);
  EXPECT_EQ(run.exitStatus, 1);
  std::istringstream text(run.standardError);
  std::string error, boxFailure, rest;
  std::getline(text, error);
  std::getline(text, boxFailure);
  EXPECT_EQ(error, "demoplayer: line 1 of main.txt: command interpreter : unknow keyword : Play") << run.standardError;
  const std::string head = "demoplayer: the error box could not be shown: ";
  EXPECT_EQ(boxFailure.rfind(head, 0), 0u) << run.standardError;
  EXPECT_GT(boxFailure.size(), head.size()) << "SDL's reason";
  EXPECT_FALSE(std::getline(text, rest)) << run.standardError;
}

// A stop signal while the box waits ends the player at once, and the box's
// helper with it: a zenity left behind would keep the box on screen.
TEST(ErrorBox, ASignalWhileTheBoxWaitsEndsTheBoxToo) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("main.txt", "Play\n");
  const std::string pidFile = dir.path() + "/zenity.pid";
  std::vector<std::string> environment = kWindowWithoutScreen;
  environment.push_back(fakeZenity(dir.path(), "echo $$ > " + pidFile + ".part && mv " + pidFile + ".part " +
                                                   pidFile + "\nexec sleep 300\n"));
  const StartedDemoplayer run = startDemoplayer(dir.path(), environment);
  pid_t zenity = 0;
  for (int waited = 0; waited < 6000 && zenity == 0; ++waited) {
    std::istringstream(readFile(pidFile)) >> zenity;
    if (zenity == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(zenity, 0) << "the box never showed";
  kill(run.pid, SIGTERM);
  const RunResult result = waitForDemoplayer(run, 60);
  EXPECT_EQ(result.endingSignal, SIGTERM) << result.standardError;
  bool ended = processEnded(zenity);
  for (int waited = 0; waited < 1000 && !ended; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = processEnded(zenity);
  }
  EXPECT_TRUE(ended) << "zenity " << zenity << " was left behind";
  if (!ended) kill(zenity, SIGKILL);
}
