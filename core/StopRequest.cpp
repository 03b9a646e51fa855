/*
 * Turns a caught stop signal into a thrown std::string; a signal of 0 means none.
 */
#include "core/StopRequest.h"

#include "platform/StopSignals.h"

std::string stopSignalMessage(int signal) { return std::string("exit by signal (") + stopSignalName(signal) + ")"; }

void endRunOnStopSignal() {
  if (const int signal = caughtStopSignal()) throw stopSignalMessage(signal);
}
