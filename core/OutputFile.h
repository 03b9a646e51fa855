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

// A file written whole or not at all (the tools' outputs): the text goes to a
// temporary file in the folder of `name`, which commit() renames onto `name`;
// until then, and when anything fails, an existing file keeps its content.
// The folder part is opened component by component from the demo folder,
// never through a symbolic link, so the file stays inside the folder. The
// constructor throws `error`, before anything is created:
//   "<who>: file name outside the demo folder : <name>" (a linked folder),
//   "<who>: will not write through a symbolic link : <name>",
//   "<who>: not a regular file, will not write : <name>",
//   "<who>: file has other hard links, will not write : <name>",
//   "<who>: will not overwrite the archive in use : <name>",
//   "<who>: will not overwrite a file this run has read : <name>".
// A folder or temporary file that cannot be made leaves stream() null.
class ReplacingOutputFile {
 public:
  ReplacingOutputFile(const std::string& name, const char* who);
  ~ReplacingOutputFile();
  ReplacingOutputFile(const ReplacingOutputFile&) = delete;
  ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;

  // The temporary file's stream, or nullptr when it could not be made.
  std::ostream* stream() { return out_.get(); }
  // Flushes and renames the temporary file onto the name; false when a write
  // or the rename failed (the temporary file is then removed).
  bool commit();

 private:
  void discard();

  int folder_ = -1;  // the folder of the name, opened without following links
  std::string base_;
  std::string temporary_;
  std::unique_ptr<std::ostream> out_;
};
