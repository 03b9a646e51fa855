#pragma once
// The modal error box of the top level. It needs no window; in headless runs it
// shows nothing and never blocks (the caller has already written the message to
// standard error). The message's control bytes are shown escaped, as on
// standard error (TerminalText.h). A box that cannot be shown adds the line
// "demoplayer: the error box could not be shown: " and SDL's reason. SDL may
// show the box through a helper process (zenity, where one is on PATH); the
// caller releases the stop signals while the box waits, so that a signal
// ends the player and the helper together (StopSignals.h).
// A non-empty `place` (where the error happened) is shown as a second line,
// escaped the same way.
#include <string>

void showErrorBox(const std::string& title, const std::string& message, const std::string& place, bool headless);
