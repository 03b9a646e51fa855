// demoplayer [DEMO_DIR]: plays the demo whose config.txt and main.txt are in
// DEMO_DIR (default: the current folder), writing logfile.txt there.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "app/FrameTimesReport.h"
#include "app/Player.h"
#include "core/Error.h"
#include "platform/CaptureFolder.h"
#include "platform/PlatformOptions.h"
#include "platform/TerminalText.h"

namespace {
// The caller passes the stream: stdout when help was asked for, stderr after a wrong argument.
void printUsage(std::FILE* out) {
  std::fputs(
      "usage: demoplayer [DEMO_DIR]\n"
      "Plays the demo in DEMO_DIR (default: the current folder): config.txt and\n"
      "main.txt are read there and logfile.txt is written there.\n"
      "\n"
      "Environment:\n"
      "  DEMOPLAYER_HEADLESS=1        no window and no sound device\n"
      "  DEMOPLAYER_FPS=R             deterministic clock, 1/R second per frame\n"
      "  DEMOPLAYER_FRAMES=N          press Escape from frame N on\n"
      "  DEMOPLAYER_CAPTURE=DIR       write frames to DIR/frame-NNNNNN.png (and the music to DIR/audio.wav)\n"
      "  DEMOPLAYER_CAPTURE_EVERY=K   keep one frame in K\n"
      "  DEMOPLAYER_CAPTURE_THREADS=N write the frames on N threads (default: one per processor it may use)\n"
      "  DEMOPLAYER_FRAME_TIMES=FILE  write each frame's number, demo time and milliseconds of work to FILE\n",
      out);
}
}  // namespace

// The steps run in a fixed order: arguments, environment, absolute output paths, capture folder,
// demo folder, report, run. The status is 0 for help, 2 for a wrong argument, 1 when a step here
// fails, and otherwise what runPlayer returns.
int main(int argc, char** argv) {
  const char* demoDir = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      printUsage(stdout);
      return 0;
    }
    // A word starting with "-", even a lone one, is never taken as a folder, and a second folder
    // is refused rather than replacing the first.
    if (argv[i][0] == '-' || demoDir) {
      if (argv[i][0] == '-') printMessage(std::string("unknown option ") + argv[i]);
      else printMessage(std::string("one demo folder only, ") + argv[i] + " is one too many");
      printUsage(stderr);
      return 2;
    }
    demoDir = argv[i];
  }
  try {
    PlatformOptions options = PlatformOptions::fromEnvironment();
    // Capture and report paths are taken relative to where the player was started.
    char here[4096];
    const bool knowsHere = getcwd(here, sizeof here) != nullptr;
    // Done before the chdir below: started in /home/u, "shots" becomes "/home/u/shots" and still
    // means that folder afterwards. Empty and absolute paths stay as given, and so do relative
    // ones when getcwd fails.
    for (std::string* path : {&options.captureDir, &options.frameTimesFile})
      if (knowsHere && !path->empty() && (*path)[0] != '/') *path = std::string(here) + "/" + *path;
    if (!options.captureDir.empty()) makeCaptureFolder(options.captureDir);
    if (demoDir && chdir(demoDir) != 0) {
      // Kept first, since building the message may change errno.
      const int reason = errno;
      printMessage(std::string("cannot enter the demo folder ") + demoDir + ": " + std::strerror(reason));
      return 1;
    }
    // Made in the demo folder, so that the report never replaces its log.
    std::optional<FrameTimesReport> frameTimes;
    if (!options.frameTimesFile.empty()) frameTimes.emplace(options.frameTimesFile);
    const int status = runPlayer(options, frameTimes ? &*frameTimes : nullptr);
    // Reached whatever status runPlayer returned, so a run that ended with status 1 still has its
    // report put in place; an exception skips this.
    if (frameTimes) frameTimes->commit();
    return status;
  } catch (const error& failure) {
    printMessage(failure.message);
  } catch (const std::bad_alloc&) {
    printMessage("out of memory");
  } catch (const std::exception& failure) {
    printMessage(failure.what());
  } catch (...) {
    printMessage("unexpected failure");
  }
  return 1;
}
