#pragma once
// The run's log, `logfile.txt` in the demo folder. Every writer ends its lines
// with std::endl so the file is complete up to the last line even if the
// process dies.
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>

class logstream {
 public:
  static logstream& instance();

  // Opens the log for appending and writes the opening lines; does nothing
  // when it is already open. Throws `error` when the file cannot be opened.
  void open();
  // Closes an open log (with its closing lines) and leaves an empty file.
  // Both throw `error` for a symbolic link or another non-file in the log's
  // place (core/OutputFile.h), before the file is touched; a log with other
  // hard links is replaced by a fresh file, so the other names never change.
  void reset();
  // Writes the closing lines and closes the log.
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // The stream every part writes its lines to. While the log is not open the
  // lines go nowhere.
  std::ostream& stream();

  // Where the log lives; tests point it elsewhere.
  void setFileName(std::string name);
  const std::string& fileName() const { return fileName_; }
  // Closes an open log and points it back at "logfile.txt" of the working
  // folder, as at start-up; for tests.
  void resetForTests();

 private:
  logstream() = default;
  std::unique_ptr<std::ostream> file_;
  std::string fileName_ = "logfile.txt";
};

// Shorthand for logstream::instance().stream().
std::ostream& logStream();

// The line of 60 dashes that separates the log's sections.
extern const char* const kDashLine;
