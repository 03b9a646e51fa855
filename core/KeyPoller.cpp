/*
 * Checks once per frame for a stop signal and then for a key, ending the run by throwing.
 */
#include "core/KeyPoller.h"

#include <ostream>
#include <string>

#include "core/FloatConversion.h"
#include "core/LogStream.h"
#include "core/StopRequest.h"
#include "platform/Display.h"

void KeyPoller::poll(Display& display, float t) {
  endRunOnStopSignal();
  bool waiting = display.keyWaiting();
  if (waiting && pendingBefore_) {
    int code = display.readKey();
    if (code == 27) throw std::string("exit by user (escape key)");
    // For t = 12.37 the product 123.7 is cut to 123 and logged as 12.3.
    if (code == 32)
      logStream() << std::endl << "actualTime = " << static_cast<double>(truncToInt(t * 10.0f)) / 10.0 << std::endl;
  }
  pendingBefore_ = waiting;
}
