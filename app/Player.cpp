#include "app/Player.h"

#include <memory>
#include <new>
#include <ostream>
#include <vector>

#include "animation/RandomGenerator.h"
#include "app/FrameTimesReport.h"
#include "app/FrameCounter.h"
#include "app/ResourceFamilies.h"
#include "app/ScreenResources.h"
#include "core/CommandInterpreter.h"
#include "core/Config.h"
#include "core/DemoPath.h"
#include "core/Error.h"
#include "core/InputFile.h"
#include "core/KeyPoller.h"
#include "core/LayerManager.h"
#include "core/LogStream.h"
#include "core/OutputFile.h"
#include "core/ReferenceManual.h"
#include "core/Repository.h"
#include "core/StopRequest.h"
#include "engine3d/effects/LensFlare.h"
#include "engine3d/isosurfaces/IsoPrimitives.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/raster/Quality.h"
#include "engine3d/scene/FustrumPool.h"
#include "engine3d/scene/Node.h"
#include "engine3d/scene/ScenePlayerTypes.h"
#include "engine3d/scene/SceneRenderer.h"
#include "layers/drawing/TextConsole.h"
#include "platform/Display.h"
#include "platform/ErrorBox.h"
#include "platform/StopSignals.h"
#include "platform/TerminalText.h"
#include "platform/Timer.h"
#include "sound/DemoClock.h"

const char* const kPlayerTitle = "Plim & Borzanel - demo player";
const char* const kErrorBoxTitle = "Plim & Borzanel - demo player : Error";

namespace {
void logSection(const char* heading, const std::string& text) {
  logStream() << std::endl << kDashLine << std::endl << heading << text << std::endl;
}

// Said once, when the first step of main.txt finds the end of the text: the
// screen then stays black until Escape, a signal or DEMOPLAYER_FRAMES ends the run.
void tellNoCommand() {
  static const char kNoCommand[] = "main.txt holds no command";
  logStream() << kNoCommand << std::endl;
  printMessage(kNoCommand);
}

void logStatisticsHeading(const char* heading) {
  logStream() << std::endl << heading << std::endl << kDashLine << std::endl << std::endl;
}

// The pool peaks, written at every exit. The 3D peaks are process-wide
// counters (0 when nothing was drawn in 3D, or when the run failed before
// the pools were made); the LayerManager's are written only when this run
// made one.
void logPoolStatistics() {
  logStatisticsHeading("Fustrum pool statistics :");
  logStream() << "maxPolys = " << maxPolys << std::endl;
  logStream() << "maxEdges = " << maxEdges << std::endl;
  logStream() << "maxVerts = " << maxVerts << std::endl;
  if (!layerManager) return;
  logStatisticsHeading("Layer Manager pool statistics :");
  logStream() << "max used 64k Slots = " << layerManager->max64k() << std::endl;
  logStream() << "max used Screen Slots = " << layerManager->maxScreen() << std::endl;
}
}  // namespace

int runPlayer(const PlatformOptions& options, FrameTimesReport* frameTimes) {
  // From here on SIGINT, SIGTERM and SIGHUP end the run at its next frame.
  catchStopSignals();
  logstream& log = logstream::instance();
  rememberOwnFile("the reference manual", "");  // only the manual this run writes is kept from the tools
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
  KeyPoller keys;
  Repository::instance();
  try {
    Config& cfg = config();
    readConfig("config.txt");
    if (cfg.NOSOUND) disableSound();
    if (cfg.LOWQUALITY) setLowQuality();
    registerAllResources();
    if (cfg.DOCUMENTATION) {
      // A manual that cannot be written is skipped without a word; a link in
      // its place is refused.
      auto manual = openOutputFile("reference_manual.txt", OutputMode::kTruncate, "reference manual");
      if (manual) {
        printRepository(*manual, repository());
        rememberOwnFile("the reference manual", "reference_manual.txt");  // no tool output replaces it
      }
    }
    createLayerManager(cfg.max_64k_slots, cfg.max_screen_slots, cfg.height * cfg.sizex);
    initFustrumPool(cfg.max_polys, cfg.max_verts, cfg.max_edges);
    initPolygonLists(cfg.max_polys, cfg.max_verts, cfg.max_edges);
    initZbufferList(cfg.max_polys);

    // The display surface exists before the display opens and stays valid all run.
    surface.assign(static_cast<size_t>(cfg.sizex) * cfg.sizey, 0u);
    display = makeDisplay(options);
    if (cfg.ARCHIVE) {
      requireInsideDemoFolder(archiveFileName(), "InputFile::setArchive");
      InputFile::setArchive(archiveFileName());
    }
    const ScreenResources screen = makeScreenResources(surface.data(), cfg);
    display->open(kPlayerTitle, cfg.sizex, cfg.sizey, cfg.WINDOWED);
    initSound(timer, options);
    catchStopSignals();  // again, over whatever the display and sound libraries set
    // The console's glyph sheet is needed with or without COUNTERS.
    TextConsole& console = TextConsole::instance();
    FrameCounter counter;
    CommandInterpreter mainScript("main.txt");
    logStream() << std::endl << "Interpretation of main.txt : " << std::endl << kDashLine << std::endl << std::endl;

    for (bool firstStep = true;; firstStep = false) {
      if (frameTimes) frameTimes->startFrame();
      float t = demoTime();
      keys.poll(*display, t);
      mainScript.step(t);
      if (firstStep && mainScript.endedWithoutCommand()) tellNoCommand();
      counter.countFrame();
      if (cfg.COUNTERS) counter.show(t, console, *screen.layer, *screen.window);
      if (frameTimes) frameTimes->endFrame(t);  // before the present, which makes the capture
      display->present(surface.data());
      if (frameClock) frameClock->advanceFrame();
      soundFramePresented();
    }
  } catch (const PlatformError& failure) {
    printMessage(failure.what());
    status = 1;
  } catch (const error& failure) {
    // The place the error passed, when the timeline named one, is a line of its own after the message.
    logSection("exception : ", failure.message);
    if (!failure.context.empty()) logStream() << failure.context << std::endl;
    printMessage(failure.message);
    if (!failure.context.empty()) printMessage(failure.context);
    // No frame comes while the box waits: a stop signal then ends the process at once.
    releaseStopSignals();
    showErrorBox(kErrorBoxTitle, failure.message, failure.context, !display || display->isHeadless());
    catchStopSignals();
    status = 1;
  } catch (const std::string& text) {
    logSection("message : ", text);
    // A stop signal may end the run at a frame or inside one (the timeline looks too).
    if (const int signal = caughtStopSignal(); signal != 0 && text == stopSignalMessage(signal))
      status = stopSignalExitStatus(signal);
  } catch (const std::bad_alloc&) {
    logSection("exception : ", "out of memory");
    printMessage("out of memory");
    status = 1;
  } catch (const std::exception& failure) {
    logSection("exception : ", failure.what());
    printMessage(failure.what());
    status = 1;
  }
  // The frames a capture still writes are written out before the run ends,
  // whatever ended it; one that cannot be ends it as a failure.
  if (display) {
    try {
      display->finishFrames();
    } catch (const PlatformError& failure) {
      printMessage(failure.what());
      status = 1;
    }
  }
  logPoolStatistics();
  closeSound();
  log.close();
  return status;
}

void resetPlayerForTests() {
  repository().resetForTests();
  resetLayerManagerForTests();
  resetFustrumPoolForTests();
  resetPolygonBuffersForTests();
  resetLowQualityForTests();
  resetConfigForTests();
  InputFile::resetArchiveForTests();
  resetSoundForTests();
  TextConsole::resetForTests();
  RandomGenerator::resetSeedCounterForTests();
  resetLensFlareTableForTests();
  resetIsoPrimitivesForTests();
  resetFrameStampForTests();
  resetNodeMarksForTests();
  resetScenePlayerRampsForTests();
  resetSceneRenderersForTests();
  logstream::instance().resetForTests();
  resetStopSignalsForTests();
}
