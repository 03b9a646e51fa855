/*
 * Keeps one process-wide log whose lines reach a file only between open and close; outside that
 * span they go to a sink that drops them, so writers need not check. The file name is registered
 * with rememberOwnFile at first use and again at each change.
 */
#include "core/LogStream.h"

#include <ostream>

#include "core/Error.h"
#include "core/OutputFile.h"
#include "platform/WallClock.h"

const char* const kDashLine = "------------------------------------------------------------";

namespace {
// How a tool's refusal names the log: no output may replace it, by any name.
const char* const kLogWhat = "the log";

std::ostream& nullStream() {
  static std::ofstream sink;  // never opened: writes are dropped
  return sink;
}
}  // namespace

logstream& logstream::instance() {
  static logstream* log = [] {
    auto* made = new logstream();  // never deleted, usable until exit
    rememberOwnFile(kLogWhat, made->fileName_);
    return made;
  }();
  return *log;
}

// An open log keeps writing to its old file; the new name counts from the next open or reset.
void logstream::setFileName(std::string name) {
  fileName_ = std::move(name);
  rememberOwnFile(kLogWhat, fileName_);
}

std::ostream& logStream() { return logstream::instance().stream(); }

std::ostream& logstream::stream() { return file_ ? static_cast<std::ostream&>(*file_) : nullStream(); }

void logstream::open() {
  if (file_) return;
  std::unique_ptr<std::ostream> file = openOutputFile(fileName_, OutputMode::kAppend, "logstream");
  if (!file) throw error("logstream: could not open file for writing : " + fileName_);
  // Stored only after the open succeeded, so a failure leaves the log closed.
  file_ = std::move(file);
  *file_ << "Opening log on " << utcDateText() << std::endl;
  *file_ << kDashLine << std::endl;
}

void logstream::close() {
  if (!file_) return;
  *file_ << std::endl << "Closing log at " << utcDateText() << std::endl;
  *file_ << kDashLine << std::endl;
  file_.reset();
}

void logstream::reset() {
  close();
  // The returned stream is dropped at once: opening already emptied the file, and the log stays
  // closed until open.
  openOutputFile(fileName_, OutputMode::kTruncate, "logstream");
}

void logstream::resetForTests() {
  close();
  setFileName("logfile.txt");
}
