// The error box of a run with a window, where no box can be shown: SDL's
// dummy video driver (asked for by name, so the run keeps its window) and no
// X or Wayland display. The error is on standard error, then the reason the
// box failed.
#include <gtest/gtest.h>

#include <sstream>

#include "support/TestSupport.h"

TEST(ErrorBox, ABoxThatCannotBeShownSaysWhy) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("main.txt", "Play\n");
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_HEADLESS", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"});
  EXPECT_EQ(run.exitStatus, 1);
  std::istringstream text(run.standardError);
  std::string error, boxFailure, rest;
  std::getline(text, error);
  std::getline(text, boxFailure);
  EXPECT_EQ(error, "demoplayer: line 2 of main.txt: command interpreter : unknow keyword : Play") << run.standardError;
  const std::string head = "demoplayer: the error box could not be shown: ";
  EXPECT_EQ(boxFailure.rfind(head, 0), 0u) << run.standardError;
  EXPECT_GT(boxFailure.size(), head.size()) << "SDL's reason";
  EXPECT_FALSE(std::getline(text, rest)) << run.standardError;
}
