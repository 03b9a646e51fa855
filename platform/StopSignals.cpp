#include "platform/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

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

// "/proc/self/task/<thread>/children" of the thread that waits for the error
// box, made before the box shows; empty while no box waits.
char boxWaiterChildren[64] = "";

// Sends `signal` to each process listed in boxWaiterChildren. Async-signal-
// safe: open, read, kill and close only.
void passToBoxWaiterChildren(int signal) {
  if (boxWaiterChildren[0] == '\0') return;
  const int list = open(boxWaiterChildren, O_RDONLY | O_CLOEXEC);
  if (list < 0) return;
  char buffer[256];
  long pid = 0;
  bool inNumber = false;
  for (;;) {
    const ssize_t count = read(list, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        if (pid < 100000000) pid = pid * 10 + (buffer[i] - '0');
        inNumber = true;
        continue;
      }
      if (inNumber && pid > 0) kill(static_cast<pid_t>(pid), signal);
      pid = 0;
      inNumber = false;
    }
  }
  if (inNumber && pid > 0) kill(static_cast<pid_t>(pid), signal);
  close(list);
}

// The box's helper gets the signal, then the signal ends this process with
// its default action, once the handler returns and unblocks it.
void endWithTheBox(int signal) {
  const int savedErrno = errno;
  passToBoxWaiterChildren(signal);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
  errno = savedErrno;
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
  boxWaiterChildren[0] = '\0';
  if (!start.noted) {
    for (int k = 0; k < kStopSignalCount; ++k) sigaction(kStopSignals[k], nullptr, &start.action[k]);
    start.noted = true;
  }
  setEachNotIgnored(noteStopSignal);
}

int caughtStopSignal() { return caught; }

void releaseStopSignals() {
  if (!start.noted) return;
  std::snprintf(boxWaiterChildren, sizeof boxWaiterChildren, "/proc/self/task/%d/children", static_cast<int>(gettid()));
  setEachNotIgnored(endWithTheBox);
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
  boxWaiterChildren[0] = '\0';
}
