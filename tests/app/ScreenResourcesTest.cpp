// The screen layer over the display surface, and whole headless runs: the
// first frame, the pool statistics at exit.
#include "app/ScreenResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Player.h"
#include "core/Config.h"
#include "core/Error.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "core/Repository.h"
#include "support/TestSupport.h"

namespace {
// The index of `line` in the log from `from` on, or -1.
int lineIndex(const std::vector<std::string>& log, const std::string& line, int from = 0) {
  // A `from` of -1, left by an earlier search that failed, converts to the largest `size_t` and is
  // clamped to the log's size. The search then covers nothing and gives -1 again, so calls can be
  // chained before their results are asserted.
  auto at = std::find(log.begin() + std::min<size_t>(from, log.size()), log.end(), line);
  return at == log.end() ? -1 : static_cast<int>(at - log.begin());
}

// Writes into the current folder, so a `ScopedDemoDir` has to exist first. The 40 layer rows start
// at row 4 of 48, which leaves 4 rows outside the layer above and 4 below.
void writeConfig(const std::string& tail = "NOSOUND\n") {
  copyGlyphSheet();
  writeFile("config.txt",
            "sizex = 64\nsizey = 48\nheight = 40\nheight_offset = 4\nmax_64k_slots = 2\nmax_screen_slots = 1\n"
            "max_polys = 10\nmax_verts = 30\nmax_edges = 30\n" + tail);
}

// The statistics block: a blank line, the heading, dashes, a blank line.
void expectHeading(const std::vector<std::string>& log, int at) {
  // Both bounds are asserted before use, since the block is read from the line before the heading
  // to two lines after it.
  ASSERT_GE(at, 1);
  ASSERT_LT(at + 2, static_cast<int>(log.size()));
  EXPECT_EQ(log[at - 1], "");
  EXPECT_EQ(log[at + 1], std::string(60, '-'));
  EXPECT_EQ(log[at + 2], "");
}
}  // namespace

TEST(ScreenResources, LayerOverTheSurfaceFromTheOffsetRow) {
  Config cfg;
  cfg.sizex = 8;
  cfg.sizey = 6;
  cfg.height = 3;
  cfg.height_offset = 2;
  // One value for each of the 8 x 6 pixels, none of them zero, so that the clearing checked below
  // is visible.
  std::vector<uint32_t> surface(48, 0xABABABAB);
  resetPlayerForTests();
  ScreenResources screen = makeScreenResources(surface.data(), cfg);
  ASSERT_NE(screen.layer, nullptr);
  // Two rows of offset at 8 pixels a row put the layer's first pixel at index 16.
  EXPECT_EQ(screen.layer->pixels, surface.data() + 16);
  EXPECT_EQ(screen.layer->width, 8);
  EXPECT_EQ(screen.layer->height, 3);
  // The pixels belong to this test's vector, so the layer must not free them.
  EXPECT_FALSE(screen.layer->ownsPixels);
  // The whole surface is cleared, including rows 0, 1 and 5, which lie outside the layer.
  EXPECT_EQ(surface, std::vector<uint32_t>(48, 0));
  // The window is in the layer's coordinates, not the surface's: its top is 0 although the layer
  // begins at surface row 2, and its bottom is the layer's height of 3.
  EXPECT_EQ(screen.window->left, 0);
  EXPECT_EQ(screen.window->top, 0);
  EXPECT_EQ(screen.window->right, 8);
  EXPECT_EQ(screen.window->bottom, 3);
  EXPECT_EQ(screen.window->cx, 4);
  // The pinned count is what keeps scripts from destroying these two resources, as the last test
  // shows in a whole run.
  EXPECT_EQ(repository().find("screen")->refCount, kPinnedRefCount);
  EXPECT_EQ(repository().find("screen_window")->refCount, kPinnedRefCount);
  EXPECT_EQ(&repository().aquire<Layer32bpp>("screen"), screen.layer);
  EXPECT_EQ(&repository().aquire<Window>("screen_window"), screen.window);
  try {
    makeScreenResources(nullptr, cfg);
    ADD_FAILURE() << "a null surface is refused";
  } catch (const error& e) {
    // Comparing the message makes sure that the null surface caused the error, and not something
    // else in the call.
    EXPECT_EQ(e.message, "makeScreenResources: no display surface");
  }
  resetPlayerForTests();  // the stored screen is over this test's surface
}

TEST(ScreenResources, HeadlessRunShowsABlackFrameAndLogsThePools) {
  ScopedDemoDir dir;
  writeConfig();
  writeFile("main.txt", "wait 99999\n");
  std::filesystem::create_directory("capture");
  // The script's wait far outlasts the run, so the limit of three frames ends it. The log then
  // carries the same message as a run ended with the escape key.
  RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=3",
                                             "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  PngImage first = readPngRgb("capture/frame-000000.png");
  EXPECT_EQ(first.width, 64);
  EXPECT_EQ(first.height, 48);
  // The size covers the full 64 x 48 surface, so the rows above and below the layer must be black
  // too.
  EXPECT_EQ(first.rgb, std::vector<uint8_t>(64 * 48 * 3, 0));

  std::vector<std::string> log = readLines("logfile.txt");
  const int ending = lineIndex(log, "message : exit by user (escape key)");
  const int fustrum = lineIndex(log, "Fustrum pool statistics :", ending);
  ASSERT_GT(ending, 0);
  ASSERT_GT(fustrum, ending);
  expectHeading(log, fustrum);
  EXPECT_EQ(log[fustrum + 3], "maxPolys = 0");
  EXPECT_EQ(log[fustrum + 4], "maxEdges = 0");
  EXPECT_EQ(log[fustrum + 5], "maxVerts = 0");
  const int pools = lineIndex(log, "Layer Manager pool statistics :", fustrum);
  ASSERT_EQ(pools, fustrum + 7);
  expectHeading(log, pools);
  EXPECT_EQ(log[pools + 3], "max used 64k Slots = 0");
  EXPECT_EQ(log[pools + 4], "max used Screen Slots = 0");
  // Whole lines are compared, so the "screen_window" line can't pass for this one. Finding it here
  // also gives the order check below a real index to compare with, not -1.
  EXPECT_GE(lineIndex(log, "insert resource: screen"), 0);
  EXPECT_GT(lineIndex(log, "insert resource: screen_window"), lineIndex(log, "insert resource: screen"));
}

TEST(ScreenResources, ConfigurationErrorLogsNoLayerManagerStatistics) {
  ScopedDemoDir dir;
  writeFile("config.txt", "sizex = 64\nsizey = oops\n");
  RunResult run = runDemoplayer(dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  std::vector<std::string> log = readLines("logfile.txt");
  const int fustrum = lineIndex(log, "Fustrum pool statistics :");
  // The Fustrum block is expected even though the configuration failed, and its index must be
  // valid before the log is read three lines further on.
  ASSERT_GT(fustrum, 0);
  EXPECT_EQ(log[fustrum + 3], "maxPolys = 0");
  EXPECT_EQ(lineIndex(log, "Layer Manager pool statistics :"), -1);
  EXPECT_EQ(lineIndex(log, "max used 64k Slots = 0"), -1);
}

TEST(ScreenResources, ScreenAndItsWindowCannotBeDestroyed) {
  for (const std::string name : {"screen", "screen_window"}) {
    ScopedDemoDir dir;
    writeConfig();
    // No parameter in this script refers to the resource, so the refusal comes from the pinned
    // count alone. The wait keeps the script going if the destroy were accepted, and the run would
    // then reach its frame limit instead of failing.
    writeFile("main.txt", "destroy " + name + "\nwait 99999\n");
    RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=3"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardError.find("Repository::destroy: can not destroy " + name +
                                     ": at least one Parameter currently reference this symbol"),
              std::string::npos)
        << run.standardError;
  }
}
