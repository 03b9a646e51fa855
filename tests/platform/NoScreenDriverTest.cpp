// Which video drivers that SDL picks leave the player without a screen.
#include "platform/NoScreenDriver.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(NoScreenDriver, OnlyAScreenlessDriverSdlFellBackOnIsNoScreen) {
  const struct {
    const char* driver;
    const char* chosen;  // SDL_VIDEODRIVER
    std::optional<std::string> reason;
  } cases[] = {
      {"offscreen", nullptr, "SDL found no screen, only its offscreen driver"},
      {"dummy", nullptr, "SDL found no screen, only its dummy driver"},
      {"offscreen", "", "SDL found no screen, only its offscreen driver"},  // set empty counts as unset
      {"offscreen", "offscreen", std::nullopt},
      {"dummy", "dummy", std::nullopt},
      {"offscreen", "wayland,offscreen", std::nullopt},  // a fallback the user named
      {"x11", nullptr, std::nullopt},
      {"wayland", nullptr, std::nullopt},
      {"kmsdrm", "", std::nullopt},
      {"offscreenish", nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},  // no driver reported: nothing to judge by
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.driver ? c.driver : "(null)") + " / " + (c.chosen ? c.chosen : "(unset)"));
    EXPECT_EQ(noScreenReason(c.driver, c.chosen), c.reason);
  }
}

// The whole player with no screen and nothing asked of SDL: SDL starts on its
// offscreen driver, and the player says so and runs headless, with nothing
// of SDL's own on the terminal.
TEST(NoScreenDriver, ARunWithNoScreenSaysSoAndPlaysHeadless) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("main.txt", "wait 99999\n");
  RunResult run = runDemoplayer(dir.path(), {"DISPLAY", "WAYLAND_DISPLAY", "DEMOPLAYER_HEADLESS", "SDL_VIDEODRIVER",
                                             "XDG_RUNTIME_DIR", "DEMOPLAYER_FRAMES=3"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // SDL 2's own order of drivers ends on offscreen, which the table above names.
  EXPECT_EQ(run.standardError.rfind("demoplayer: no display (SDL found no screen, only its ", 0), 0u)
      << run.standardError;
  EXPECT_EQ(run.standardError.find('\n'), run.standardError.size() - 1) << "one line only: " << run.standardError;
  EXPECT_TRUE(logHasInOrder({"Interpretation of main.txt : "})) << "the demo ran";
}
