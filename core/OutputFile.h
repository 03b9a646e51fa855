#pragma once
// Opens a file the player writes (the log, the manual, the tools' outputs)
// in the demo folder. A symbolic link in its place is never followed, so a
// demo folder cannot make the player truncate or append to a file elsewhere,
// and anything but a regular file (a pipe, a device) is refused as well; both
// before a byte of the file is changed.
#include <memory>
#include <ostream>
#include <string>

enum class OutputMode { kTruncate, kAppend };

// The open stream, or nullptr when the file cannot be opened at all (no
// permission, a missing folder). Throws `error`
// "<who>: will not write through a symbolic link : <name>" or
// "<who>: not a regular file, will not write : <name>".
std::unique_ptr<std::ostream> openOutputFile(const std::string& name, OutputMode mode, const char* who);
