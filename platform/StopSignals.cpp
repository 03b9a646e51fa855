#include "platform/StopSignals.h"

#include <csignal>

namespace {
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

volatile std::sig_atomic_t caught = 0;

struct StartActions {
  bool noted = false;
  struct sigaction action[kStopSignalCount] = {};
};
StartActions start;

bool ignoredAtStart(int k) {
  return (start.action[k].sa_flags & SA_SIGINFO) == 0 && start.action[k].sa_handler == SIG_IGN;
}

// Async-signal-safe: one store. The other stop signals are blocked while it
// runs, so the first signal is the one kept.
void noteStopSignal(int signal) {
  if (caught == 0) caught = signal;
}

void setEachNotIgnored(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  // A read or write that the signal interrupts goes on: the frame ends as usual.
  action.sa_flags = SA_RESTART;
  for (int k = 0; k < kStopSignalCount; ++k)
    if (!ignoredAtStart(k)) sigaction(kStopSignals[k], &action, nullptr);
}
}  // namespace

void catchStopSignals() {
  if (!start.noted) {
    for (int k = 0; k < kStopSignalCount; ++k) sigaction(kStopSignals[k], nullptr, &start.action[k]);
    start.noted = true;
  }
  setEachNotIgnored(noteStopSignal);
}

int caughtStopSignal() { return caught; }

void releaseStopSignals() {
  if (start.noted) setEachNotIgnored(SIG_DFL);
}

const char* stopSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
  }
}

int stopSignalExitStatus(int signal) { return 128 + signal; }

void resetStopSignalsForTests() {
  if (start.noted)
    for (int k = 0; k < kStopSignalCount; ++k) sigaction(kStopSignals[k], &start.action[k], nullptr);
  start = StartActions{};
  caught = 0;
}
