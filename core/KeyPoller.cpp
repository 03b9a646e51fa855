#include "core/KeyPoller.h"

#include <ostream>
#include <string>

#include "core/FloatConversion.h"
#include "core/LogStream.h"
#include "platform/Display.h"
#include "platform/StopSignals.h"

void KeyPoller::poll(Display& display, float t) {
  if (const int signal = caughtStopSignal()) {
    endingSignal_ = signal;
    throw std::string("exit by signal (") + stopSignalName(signal) + ")";
  }
  bool waiting = display.keyWaiting();
  if (waiting && pendingBefore_) {
    int code = display.readKey();
    if (code == 27) throw std::string("exit by user (escape key)");
    if (code == 32)
      logStream() << std::endl << "actualTime = " << static_cast<double>(truncToInt(t * 10.0f)) / 10.0 << std::endl;
  }
  pendingBefore_ = waiting;
}
