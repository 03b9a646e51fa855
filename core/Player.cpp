#include "core/Player.h"

#include <cstdio>
#include <memory>
#include <new>
#include <ostream>
#include <vector>

#include "core/Config.h"
#include "core/DemoPath.h"
#include "core/Error.h"
#include "core/FloatConversion.h"
#include "core/InputFile.h"
#include "core/LogStream.h"
#include "platform/Display.h"
#include "platform/ErrorBox.h"
#include "platform/Timer.h"
#include "sound/DemoClock.h"

const char* const kPlayerTitle = "Plim & Borzanel - demo player";
const char* const kErrorBoxTitle = "Plim & Borzanel - demo player : Error";

namespace {
// Reads a key only when one was pending on the previous frame as well.
class KeyPoller {
 public:
  void poll(Display& display, float t) {
    bool waiting = display.keyWaiting();
    if (waiting && pendingBefore_) {
      int code = display.readKey();
      if (code == 27) throw std::string("exit by user (escape key)");
      if (code == 32)
        logStream() << std::endl
                    << "actualTime = " << static_cast<double>(truncToInt(t * 10.0f)) / 10.0 << std::endl;
    }
    pendingBefore_ = waiting;
  }

 private:
  bool pendingBefore_ = false;
};

void logSection(const char* heading, const std::string& text) {
  logStream() << std::endl << kDashLine << std::endl << heading << text << std::endl;
}
}  // namespace

int runPlayer(const PlatformOptions& options) {
  logstream& log = logstream::instance();
  log.reset();
  log.open();  // its failure is handled by the caller: there is no log to write to

  std::unique_ptr<TimeSource> timeSource;
  FrameTimeSource* frameClock = nullptr;
  if (options.deterministic()) {
    auto clock = std::make_unique<FrameTimeSource>(options.framesPerSecond);
    frameClock = clock.get();
    timeSource = std::move(clock);
  } else {
    timeSource = std::make_unique<SteadyTimeSource>();
  }
  Timer timer(*timeSource);

  std::unique_ptr<Display> display;
  std::vector<uint32_t> surface;
  int status = 0;
  try {
    Config& cfg = config();
    readConfig("config.txt");
    // Register the script types; with DOCUMENTATION, write the reference manual.
    // Create the LayerManager and size the 3D pools.

    // The display surface exists before the display opens and stays valid all run.
    surface.assign(static_cast<size_t>(cfg.sizex) * cfg.sizey, 0u);
    display = makeDisplay(options);
    if (cfg.ARCHIVE) {
      requireInsideDemoFolder(archiveFileName(), "InputFile::setArchive");
      InputFile::setArchive(archiveFileName());
    }
    // The screen layer over rows height_offset.. and its window, inserted as
    // "screen" and "screen_window".
    display->open(kPlayerTitle, cfg.sizex, cfg.sizey, cfg.WINDOWED);
    initSound(timer, options);
    // The text console and its glyph sheet.
    // The top-level script.
    logStream() << std::endl << "Interpretation of main.txt : " << std::endl << kDashLine << std::endl << std::endl;

    KeyPoller keys;
    for (;;) {
      float t = demoTime();
      keys.poll(*display, t);
      // Step the timeline at t; count the frame and draw the counters.
      display->present(surface.data());
      if (frameClock) frameClock->advanceFrame();
      soundFramePresented();
    }
  } catch (const PlatformError& failure) {
    std::fprintf(stderr, "demoplayer: %s\n", failure.what());
    status = 1;
  } catch (const error& failure) {
    logSection("exception : ", failure.message);
    std::fprintf(stderr, "demoplayer: %s\n", failure.message.c_str());
    showErrorBox(kErrorBoxTitle, failure.message, !display || display->isHeadless());
    status = 1;
  } catch (const std::string& text) {
    logSection("message : ", text);
  } catch (const std::bad_alloc&) {
    logSection("exception : ", "out of memory");
    std::fprintf(stderr, "demoplayer: out of memory\n");
    status = 1;
  } catch (const std::exception& failure) {
    logSection("exception : ", failure.what());
    std::fprintf(stderr, "demoplayer: %s\n", failure.what());
    status = 1;
  }
  // Exit work: pool statistics, then the sound.
  closeSound();
  log.close();
  return status;
}
