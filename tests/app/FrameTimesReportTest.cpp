// The frame-time report of DEMOPLAYER_FRAME_TIMES, from whole headless runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "support/TestSupport.h"

namespace {
// A demo of an empty timeline in the folder "demo" below the current one.
void writeDemoBelow() {
  std::filesystem::create_directory("demo");
  std::filesystem::current_path("demo");
  writeSmallConfig("NOSOUND");
  writeFile("main.txt", "wait 99999\n");
  std::filesystem::current_path("..");
}

int countFrames(const std::string& folder) {
  int frames = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    frames += entry.path().filename().string().starts_with("frame-") ? 1 : 0;
  return frames;
}
}  // namespace

// One line a presented frame (as many as the capture has pictures), numbered
// from 0, at the virtual clock's times, whose milliseconds add up to no more
// than the run's wall time; the name is taken from where the player started.
TEST(FrameTimesReport, OneLineAPresentedFrameAfterTheHeader) {
  ScopedDemoDir dir;
  writeDemoBelow();
  const auto start = std::chrono::steady_clock::now();
  RunResult run = runDemoplayer(dir.path() + "/demo", {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=6",
                                                       "DEMOPLAYER_FRAME_TIMES=times.txt",
                                                       "DEMOPLAYER_CAPTURE=" + dir.path() + "/frames"});
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  std::vector<std::string> lines = readLines("times.txt");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("#")) << lines[0];
  EXPECT_EQ(static_cast<int>(lines.size()) - 1, countFrames(dir.path() + "/frames"));
  double sumMs = 0.0;
  for (size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::istringstream line(lines[i]);
    long long frame = -1;
    double time = -1.0, ms = -1.0;
    std::string rest;
    ASSERT_TRUE(line >> frame >> time >> ms);
    EXPECT_FALSE(line >> rest);
    EXPECT_EQ(frame, static_cast<long long>(i - 1));
    EXPECT_NEAR(time, 0.1 * (i - 1), 1e-6);
    EXPECT_GE(ms, 0.0);  // a frame of this empty timeline takes well under a microsecond
    sumMs += ms;
  }
  EXPECT_LT(sumMs, wallMs);
}

// A report that cannot be written ends the run before it starts, with its
// reason; the demo's log is never touched.
TEST(FrameTimesReport, AFileThatCannotBeWrittenIsRefusedAtOnce) {
  ScopedDemoDir dir;
  writeDemoBelow();
  std::filesystem::create_directory("folder");
  std::filesystem::create_symlink("elsewhere.txt", "link.txt");
  writeFile("demo/logfile.txt", "an old log\n");
  const std::string here = dir.path();
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"missing/times.txt",
       "DEMOPLAYER_FRAME_TIMES: could not create file : " + here + "/missing/times.txt (No such file or directory)"},
      {"link.txt", "DEMOPLAYER_FRAME_TIMES: will not write through a symbolic link : " + here + "/link.txt"},
      {"folder", "DEMOPLAYER_FRAME_TIMES: not a regular file, will not write : " + here + "/folder"},
      {"demo/logfile.txt", "DEMOPLAYER_FRAME_TIMES: will not overwrite the log : " + here + "/demo/logfile.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = runDemoplayer(here + "/demo", {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=3",
                                                   "DEMOPLAYER_FRAME_TIMES=" + c.name});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardError.find(c.message), std::string::npos) << run.standardError;
    EXPECT_EQ(readFile("demo/logfile.txt"), "an old log\n");
  }
  EXPECT_FALSE(std::filesystem::exists("elsewhere.txt"));
}
