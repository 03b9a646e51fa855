#pragma once
// Shared helpers of the test programs.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"

// A fresh folder under the system's temporary folder, made the working
// directory for the test's life and removed afterwards.
class ScopedDemoDir {
 public:
  ScopedDemoDir();
  ~ScopedDemoDir();
  ScopedDemoDir(const ScopedDemoDir&) = delete;
  ScopedDemoDir& operator=(const ScopedDemoDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  ScratchFolder folder_;
  std::string path_;
  std::string previous_;
};

void writeFile(const std::string& path, const std::string& bytes);
// The message of the error `action` raises, or "(no error)" when it raises none.
std::string errorOf(const std::function<void()>& action);

std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

// True when `tool` is on the PATH.
bool toolExists(const std::string& tool);
// Runs a shell command in the working directory (its stderr dropped); true on exit status 0.
bool runShell(const std::string& command);

// Makes a LayerManager (64k slots, screen slots, screen size) the process's
// layerManager for the test's life; layers made in the test must be gone
// before it ends.
class ScopedLayerManager {
 public:
  ScopedLayerManager(int slots64k = 8, int screenSlots = 4, int screenSize = 64 * 48);
  ~ScopedLayerManager();
  ScopedLayerManager(const ScopedLayerManager&) = delete;
  ScopedLayerManager& operator=(const ScopedLayerManager&) = delete;
};

struct ZipItem {
  std::string name;
  std::string bytes;
  bool deflated = true;  // false: stored
};
// Writes a ZIP archive with minizip.
void writeZip(const std::string& path, const std::vector<ZipItem>& items);

// Copies the project's glyph sheet, demos/sample/police.pcx, into the current
// folder: every run needs it at start-up.
void copyGlyphSheet();
// The glyph sheet's bytes.
std::string glyphSheetBytes();

// The settings of a run's config.txt: the screen, the pools and the flags.
// The defaults are a small screen whose 4 screen slots hold one screen-size
// 32-bit layer; runs that load textures and tables raise the pool counts.
struct DemoConfig {
  int sizex = 64;
  int sizey = 48;
  int height = 40;
  int heightOffset = 4;
  int slots64k = 16;
  int screenSlots = 4;
  int polys = 100;
  int verts = 300;
  int edges = 300;
  std::string flags;
};
// A config.txt with the nine integers and the flags, and the glyph sheet beside it.
void writeConfig(const DemoConfig& config);
// writeConfig with the default pools.
void writeSmallConfig(const std::string& flags = "", int sizex = 64, int sizey = 48, int height = 40,
                      int heightOffset = 4);

struct RunResult {
  int exitStatus = -1;  // -1 when a signal ended it
  int endingSignal = 0;  // the signal that ended it, 0 when it exited
  std::string standardError;
};

// Runs the demoplayer binary on `demoDir` with extra environment settings
// ("NAME=value"; a bare "NAME" removes that variable), headless and on SDL's
// dummy audio driver unless those are removed or set otherwise.
RunResult runDemoplayer(const std::string& demoDir, const std::vector<std::string>& environment = {});

// The demoplayer binary started as runDemoplayer starts it, and still
// running. SIGINT, SIGTERM, SIGHUP and SIGQUIT start with their default
// action, whatever this test program was given, but those in
// `ignoredSignals`, which start ignored (as under nohup).
struct StartedDemoplayer {
  pid_t pid = -1;
  std::string errPath;  // its standard error
};
StartedDemoplayer startDemoplayer(const std::string& demoDir, const std::vector<std::string>& environment = {},
                                  const std::vector<int>& ignoredSignals = {});
// Waits for it to end. With `killAfterSeconds`, a run still going then is
// killed and reads exit status -1, so a test that fails does not hang.
RunResult waitForDemoplayer(const StartedDemoplayer& run, int killAfterSeconds = 0);

// A whole run in the current folder: writeSmallConfig(flags), main.txt (when
// `mainText` is not empty), then the player for at most 1000 frames at 100
// frames per second of the virtual clock.
RunResult runScript(const ScopedDemoDir& dir, const std::string& mainText, const std::string& flags = "");

// The player on the current folder (config.txt and main.txt already written)
// for `frames` frames at 10 frames per second, every frame captured into the
// folder "capture" (read back with readCapturedFrame).
RunResult runCapturingFrames(const ScopedDemoDir& dir, int frames);

// True when `expected` appear in logfile.txt in this order (other lines between).
::testing::AssertionResult logHasInOrder(const std::vector<std::string>& expected);
// True when logfile.txt holds the error section of `message`: a dash line,
// then "exception : " and the message on the next line.
::testing::AssertionResult logHasException(const std::string& message);

// An 8-bit RGB image read back from a PNG file (a captured frame).
struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, three bytes per pixel
  // The pixel as 0xRRGGBB.
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
  }
};
// Width 0 when the file cannot be read or is not 8-bit RGB.
PngImage readPngRgb(const std::string& path);
// Frame n of a run captured into the folder "capture" of the current folder.
PngImage readCapturedFrame(int n);
