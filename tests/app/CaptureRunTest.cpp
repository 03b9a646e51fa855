// Whole captured runs of the player (DEMOPLAYER_CAPTURE): the files are the
// same whatever the number of writer threads; a frame that cannot be written
// ends the run with its name and the reason, after the frames before it are
// whole, and leaves no part of itself; a stop signal ends a capture with
// every frame drawn written whole and nothing else left in the folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A demo whose frames are black up to 0.5 s (a PNG of a few hundred bytes),
// then a picture of noise (some 190 KB each).
void writeNoiseDemo() {
  writeSmallConfig("NOSOUND\n", kWidth, kHeight, kHeight, 0);
  std::mt19937 random(5);
  std::vector<uint8_t> indices(static_cast<size_t>(kWidth) * kHeight);
  for (uint8_t& index : indices) index = static_cast<uint8_t>(random());
  ColorTable colours{};
  for (uint32_t& colour : colours) colour = static_cast<uint32_t>(random()) & 0xFFFFFFu;
  writeBytes("noise.pcx", pcxFile(kWidth, kHeight, indices, colours));
  writeFile("main.txt",
            "create Layer32bpp noise = noise.pcx\n"
            "create FillLayer32bpp picture { source = noise offset = const ( 0 , 0 ) render = const 32 }\n"
            "play picture 0.5 99999 0 1 0\n"
            "wait 99999\n");
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string frameName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", n);
  return name;
}

// Every entry of the folder is frame-000000.png, frame-000001.png, ... up to
// some frame, each a whole picture of the run's size; the count of them.
int expectOnlyWholeFrames(const std::string& folder) {
  const std::vector<std::string> names = namesIn(folder);
  for (size_t n = 0; n < names.size(); ++n) {
    EXPECT_EQ(names[n], frameName(static_cast<int>(n)));
    const PngImage image = readPngRgb(folder + "/" + names[n]);
    EXPECT_EQ(image.width, kWidth) << names[n];
    EXPECT_EQ(image.height, kHeight) << names[n];
  }
  return static_cast<int>(names.size());
}
}  // namespace

TEST(CaptureRun, TheFilesAreTheSameWhateverTheNumberOfWriters) {
  ScopedDemoDir dir;
  writeNoiseDemo();
  std::vector<std::vector<std::string>> runs;
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string("writers: ") + threads);
    const std::string capture = dir.path() + "/capture-" + threads;
    const RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=14",
                                                     "DEMOPLAYER_CAPTURE=" + capture,
                                                     std::string("DEMOPLAYER_CAPTURE_THREADS=") + threads});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_GE(expectOnlyWholeFrames(capture), 14);
    std::vector<std::string> files;
    for (const std::string& name : namesIn(capture)) files.push_back(readFile(capture + "/" + name));
    runs.push_back(files);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t n = 0; n < runs[0].size(); ++n) EXPECT_TRUE(runs[0][n] == runs[1][n]) << frameName(static_cast<int>(n));
}

// Frames 0 to 4 are black and small, frame 5 on are large. Each way of not
// being able to write frame 5 ends the run with its name and the reason,
// frames 0 to 4 whole, and nothing of frame 5 or after in the folder: a file
// size limit (the process may write no file past 64 KB), a full file system
// (a 96 KB tmpfs, where the test may mount one) and a folder in the frame's
// place. Each way is run with one writer and with four.
TEST(CaptureRun, AFrameThatCannotBeWrittenEndsTheRunAndLeavesNothingOfItself) {
  ScopedDemoDir dir;
  writeNoiseDemo();
  const std::string capture = dir.path() + "/capture";
  const std::string fifth = capture + "/" + frameName(5);
  enum class Way { kFileSizeLimit, kFullFileSystem, kFolderInItsPlace };
  const struct {
    Way way;
    const char* name;
    const char* reason;
  } ways[] = {
      {Way::kFileSizeLimit, "a file size limit", "File too large"},
      {Way::kFullFileSystem, "a full file system", "No space left on device"},
      {Way::kFolderInItsPlace, "a folder in the frame's place", "Is a directory"},
  };
  for (const auto& way : ways) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(way.name) + ", writers: " + threads);
      std::filesystem::create_directory(capture);
      bool mounted = false;
      if (way.way == Way::kFullFileSystem) {
        mounted = mount("tmpfs", capture.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=96k") == 0;
        if (!mounted) {
          std::filesystem::remove_all(capture);
          continue;  // no right to mount here: the two other ways stand
        }
      }
      if (way.way == Way::kFolderInItsPlace) std::filesystem::create_directory(fifth);
      // The limit holds in the child from its start, and never in this process.
      rlimit before{};
      getrlimit(RLIMIT_FSIZE, &before);
      if (way.way == Way::kFileSizeLimit) {
        rlimit limit = before;
        limit.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      const StartedDemoplayer started =
          startDemoplayer(dir.path(),
                          {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=40", "DEMOPLAYER_CAPTURE=" + capture,
                           std::string("DEMOPLAYER_CAPTURE_THREADS=") + threads},
                          {SIGXFSZ});
      setrlimit(RLIMIT_FSIZE, &before);
      const RunResult run = waitForDemoplayer(started, 60);

      EXPECT_EQ(run.exitStatus, 1) << run.standardError;
      EXPECT_NE(run.standardError.find("could not write captured frame " + fifth + ": " + way.reason),
                std::string::npos)
          << run.standardError;
      // With a folder in its place the frames after it can be written (the
      // writers had them in hand): those that are there are whole.
      const std::vector<std::string> names = namesIn(capture);
      const size_t before5 = way.way == Way::kFolderInItsPlace ? 6 : 5;
      if (way.way == Way::kFolderInItsPlace) EXPECT_GE(names.size(), before5);
      else EXPECT_EQ(names.size(), before5);
      for (size_t n = 0; n < names.size(); ++n) {
        EXPECT_EQ(names[n], frameName(static_cast<int>(n)));
        if (n != 5) {
          EXPECT_EQ(readPngRgb(capture + "/" + names[n]).width, kWidth) << names[n];
        }
      }
      if (mounted) umount2(capture.c_str(), MNT_DETACH);
      std::filesystem::remove_all(capture);
    }
  }
}

// A stop signal in the middle of a capture on four writers: the run ends at
// its next frame, as a signal ends any run, with every frame drawn until then
// written whole, and nothing else in the folder.
TEST(CaptureRun, AStopSignalLeavesEveryFrameWhole) {
  ScopedDemoDir dir;
  writeNoiseDemo();
  const std::string capture = dir.path() + "/capture";
  for (const int delayMs : {0, 30}) {
    SCOPED_TRACE(delayMs);
    const StartedDemoplayer run = startDemoplayer(
        dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_CAPTURE=" + capture, "DEMOPLAYER_CAPTURE_THREADS=4"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(capture + "/" + frameName(8)) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(run.pid, SIGINT);
    const RunResult result = waitForDemoplayer(run, 60);
    EXPECT_EQ(result.exitStatus, 128 + SIGINT) << result.standardError;
    EXPECT_TRUE(logHasInOrder({"message : exit by signal (SIGINT)"}));
    EXPECT_GT(expectOnlyWholeFrames(capture), 8);
    std::filesystem::remove_all(capture);
  }
}
