// Whole runs of the player ended by SIGINT, SIGTERM and SIGHUP. Each kind of
// run is tried: a window (SDL's dummy video driver, asked for by name, runs
// the window code with no screen), no screen (SDL tries, finds none and the
// run goes headless) and headless; SDL's audio runs on its dummy driver in the
// first two. Each ends at its next frame as Escape does, with the log's
// closing lines and exit status 128 plus the signal's number.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/LogStream.h"
#include "support/TestSupport.h"

namespace {
struct RunKind {
  const char* name;
  std::vector<std::string> environment;
};
const RunKind kRunKinds[] = {
    {"window", {"DEMOPLAYER_HEADLESS", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"}},
    {"no screen", {"DEMOPLAYER_HEADLESS", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}},
    {"headless", {}},
};

struct StopSignal {
  int number;
  const char* name;
};
const StopSignal kStopSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

// Waits until the run's log holds the heading of main.txt: its frame loop is
// about to start and its handlers are in place. False when the run ended
// first or has not got there within a minute.
bool waitForTheFrameLoop(const StartedDemoplayer& run) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    if (readFile("logfile.txt").find("\nInterpretation of main.txt : \n") != std::string::npos) return true;
    // Ended (a child that has exited stays a zombie, which kill(pid, 0) still
    // finds); WNOWAIT leaves it for waitForDemoplayer to reap.
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(run.pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The run ended as Escape ends one, but with the signal's message.
void expectEndedBy(const StopSignal& signal, const RunResult& result) {
  EXPECT_EQ(result.exitStatus, 128 + signal.number) << result.standardError;
  EXPECT_TRUE(logHasInOrder({"Interpretation of main.txt : ", kDashLine,
                             std::string("message : exit by signal (") + signal.name + ")",
                             "Fustrum pool statistics :", "Layer Manager pool statistics :"}));
  std::vector<std::string> log = readLines("logfile.txt");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].rfind("Closing log at ", 0), 0u) << log[log.size() - 2];
  EXPECT_EQ(log.back(), kDashLine);
}
}  // namespace

TEST(StopSignalRun, EachSignalEndsEachKindOfRunAtTheNextFrame) {
  for (const RunKind& kind : kRunKinds) {
    for (const StopSignal& signal : kStopSignals) {
      SCOPED_TRACE(std::string(kind.name) + ", " + signal.name);
      ScopedDemoDir dir;
      writeSmallConfig();
      writeFile("main.txt", "wait 99999\n");
      const StartedDemoplayer run = startDemoplayer(dir.path(), kind.environment);
      EXPECT_TRUE(waitForTheFrameLoop(run));
      kill(run.pid, signal.number);
      expectEndedBy(signal, waitForDemoplayer(run, 60));
    }
  }
}

// A signal ignored when the player starts (nohup, a shell's background job)
// stays ignored; the others still end the run.
TEST(StopSignalRun, ASignalIgnoredAtTheStartStaysIgnored) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("main.txt", "wait 99999\n");
  const StartedDemoplayer run = startDemoplayer(dir.path(), {}, {SIGHUP});
  EXPECT_TRUE(waitForTheFrameLoop(run));
  kill(run.pid, SIGHUP);
  kill(run.pid, SIGTERM);
  expectEndedBy({SIGTERM, "SIGTERM"}, waitForDemoplayer(run, 60));
}

// A tool writing its file on every frame: the run ends between two frames,
// so the file is the tool's whole output, or the old content when no frame
// wrote it yet, and no temporary file stays.
TEST(StopSignalRun, AToolsOutputIsWholeOrAsItWas) {
  ScopedDemoDir dir;
  writeSmallConfig("NOSOUND\n");
  const std::string sources = "create LayerRle glyphs = pack police.pcx null\ncreate Palette colours = police.pcx\n";
  const std::string dump = "{ source = glyphs palette = colours out_filename = \"glyphs.rle\" }\n";
  writeFile("main.txt", sources + "execute DumpRle " + dump + "end\n");
  ASSERT_EQ(runDemoplayer(dir.path()).exitStatus, 0);
  const std::string whole = readFile("glyphs.rle");
  ASSERT_GT(whole.size(), 3u);

  writeFile("main.txt", sources + "create DumpRle dump " + dump + "play dump 0 99999 0 1 0\nwait 99999\n");
  for (const int delayMs : {0, 10, 50}) {
    SCOPED_TRACE(delayMs);
    writeFile("glyphs.rle", "old");
    std::filesystem::remove("logfile.txt");  // the heading looked for is the new run's
    const StartedDemoplayer run = startDemoplayer(dir.path());
    EXPECT_TRUE(waitForTheFrameLoop(run));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(run.pid, SIGTERM);
    expectEndedBy({SIGTERM, "SIGTERM"}, waitForDemoplayer(run, 60));
    const std::string left = readFile("glyphs.rle");
    EXPECT_TRUE(left == whole || left == "old") << left.size() << " bytes";
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

namespace {
// How many times `text` stands in logfile.txt.
size_t countInLog(const std::string& text) {
  const std::string log = readFile("logfile.txt");
  size_t count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
  return count;
}
}  // namespace

// One frame that starts a sub-script a million times (a thousand scripts,
// each starting it a thousand times) hears a signal inside it: the run ends
// with the signal's message and status after a part of the frame's starts,
// not after the whole frame (seconds in a normal build, minutes under the
// sanitizers).
TEST(StopSignalRun, ASignalEndsTheRunInsideALongFrame) {
  ScopedDemoDir dir;
  writeSmallConfig();
  std::string outer, inner;
  for (int k = 0; k < 1000; ++k) {
    outer += "execute Interpreter { filename = \"inner.txt\" }\n";
    inner += "execute Interpreter { filename = \"leaf.txt\" }\n";
  }
  writeFile("outer.txt", outer + "wait 99999\n");
  writeFile("inner.txt", inner + "wait 99999\n");
  writeFile("leaf.txt", "waitframe\n");
  writeFile("main.txt", "execute Interpreter { filename = \"outer.txt\" }\nwait 99999\n");
  const std::string started = "execute resource Interpreter\n";  // logged at every start
  const size_t wholeFrame = 1 + 1000 + 1000 * 1000;

  const StartedDemoplayer run = startDemoplayer(dir.path());
  ASSERT_TRUE(waitForTheFrameLoop(run));
  // The first frame is under way once the log counts its first starts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (countInLog(started) < 2000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(run.pid, SIGTERM);
  expectEndedBy({SIGTERM, "SIGTERM"}, waitForDemoplayer(run, 60));
  EXPECT_LT(countInLog(started), wholeFrame);
}
