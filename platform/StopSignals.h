#pragma once
// SIGINT, SIGTERM and SIGHUP as requests to end the run. The handlers only
// note the signal; the frame loop ends the run at its next frame as Escape
// does, so the log gets its closing lines and a tool's output is never cut
// in the middle. A signal that was ignored when the process started (nohup,
// a shell's background job) stays ignored.
//
// SDL is told to install no handlers of its own (platform/SdlLibrary.cpp),
// and catchStopSignals is called again once the display and the sound are
// up, over whatever a library put in place meanwhile.

#include <csignal>

// The stop signals.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Installs the handlers; the first call also notes which signals were ignored.
void catchStopSignals();
// The first stop signal caught since, 0 when none was.
int caughtStopSignal();
// For the time the error box waits, when no frame comes any more: a stop
// signal then ends the process at once, as it would any program, and first
// passes to the child processes of the calling thread. SDL shows the box
// through a helper process of its own (zenity), which would otherwise be left
// behind, keeping the box on screen. catchStopSignals takes the signals back.
void releaseStopSignals();
// "SIGINT", "SIGTERM" or "SIGHUP"; "signal" for any other number.
const char* stopSignalName(int signal);
// The exit status of a run a stop signal ended: 128 plus its number, as a
// shell gives for a process the signal ended.
int stopSignalExitStatus(int signal);

// Puts back the actions found at the first catchStopSignals and forgets the
// caught signal; for tests.
void resetStopSignalsForTests();
