#pragma once
// The whole life of a run, in the demo folder that is the working directory:
// log, config.txt, the run's subsystems, the display, the frame loop until
// `end`, Escape, a stop signal (SIGINT, SIGTERM, SIGHUP) or an error, and the
// exit work. Returns the process exit status: 0 after a normal end, 128 plus
// the signal's number after a stop signal, 1 after an error or a platform
// failure.
#include "platform/PlatformOptions.h"

class FrameTimesReport;

// With `frameTimes`, every presented frame is a line of that report.
int runPlayer(const PlatformOptions& options, FrameTimesReport* frameTimes = nullptr);

// Puts back every process-wide state a run leaves (registered types and
// resources, pools, configuration, archive, sound, console, log, run-wide
// tables and counters), as at start-up, so that several runs can share one
// process; for tests.
void resetPlayerForTests();

extern const char* const kPlayerTitle;       // "Plim & Borzanel - demo player"
extern const char* const kErrorBoxTitle;     // "... : Error"
