#pragma once
// The whole life of a run, in the demo folder that is the working directory:
// log, config.txt, the run's subsystems, the display, the frame loop until
// `end`, Escape or an error, and the exit work. Returns the process exit
// status: 0 after a normal end, 1 after an error or a platform failure.
#include "platform/PlatformOptions.h"

int runPlayer(const PlatformOptions& options);

extern const char* const kPlayerTitle;       // "Plim & Borzanel - demo player"
extern const char* const kErrorBoxTitle;     // "... : Error"
