#pragma once
// A caught stop signal (SIGINT, SIGTERM, SIGHUP) ends the run as Escape does:
// with the plain text "exit by signal (SIGTERM)" (the signal's name), which
// the top level logs after "message : ", exiting with 128 plus the signal's
// number. The frame loop looks at every frame (KeyPoller); the timeline
// looks before each command it reads and each entry it executes, so a frame
// that starts a sub-script a million times still ends at once, and never in
// the middle of an effect (a tool's file is written whole or not at all).

#include <string>

// The text a run that `signal` ended ends with.
std::string stopSignalMessage(int signal);
// Throws stopSignalMessage(signal) when a stop signal was caught; one load
// of the flag the handler sets otherwise.
void endRunOnStopSignal();
