#pragma once
// Opens a file the player writes (the log, the manual, the tools' outputs)
// in the demo folder. A symbolic link in its place is never followed, so a
// demo folder cannot make the player truncate or append to a file elsewhere,
// and anything but a regular file (a pipe, a device) is refused as well; both
// before a byte of the file is changed. A file with other hard links is never
// written through either: the log and the manual replace it by a fresh file,
// a tool's output refuses it. No written file keeps set-id or sticky bits.
#include <memory>
#include <ostream>
#include <string>

enum class OutputMode { kTruncate, kAppend };

// The stream the player writes a file through (OutputFile.cpp): it owns the
// file descriptor and keeps the system's reason of a failed write.
class DescriptorStream;

// The open stream, or nullptr when the file cannot be opened at all (no
// permission, a missing folder). Throws `error`
// "<who>: will not write through a symbolic link : <name>" or
// "<who>: not a regular file, will not write : <name>".
// A file with other hard links is unlinked and made anew (empty, with its
// permissions), so its other names keep their content.
std::unique_ptr<std::ostream> openOutputFile(const std::string& name, OutputMode mode, const char* who);

// The player's own files (the log; the manual once this run wrote it): no
// tool output replaces one, whatever name reaches it. Each is found at its
// name when an output is checked and compared by file identity; `what`
// ("the log") names it in the refusal, and a second call with the same
// `what` moves it to another name. An empty name forgets it.
void rememberOwnFile(const char* what, const std::string& name);

// A file written whole or not at all (the tools' outputs): the text goes to
// an unnamed temporary file in the folder of `name` (a short random name
// where the file system has no unnamed files, removed too when SIGINT,
// SIGTERM or SIGHUP ends the process), which commit() links in place of
// `name`; until then, and when anything fails, an existing file keeps its
// content and no temporary stays.
// The folder part is opened component by component from the demo folder (from
// the root for an absolute name), never through a symbolic link, so the file
// stays inside the folder. The
// new file has the old one's permission bits (no set-id or sticky bit), or
// 0666 less the umask. The constructor throws `error`, before anything is
// created:
//   "<who>: file name outside the demo folder : <name>" (a linked folder),
//   "<who>: will not write through a symbolic link : <name>",
//   "<who>: not a regular file, will not write : <name>",
//   "<who>: will not overwrite <what> : <name>" (the player's own files),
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
  std::ostream* stream();
  // Writes the rest, closes and links the temporary file in place of the
  // name; false when a write, the close or the link failed (the temporary
  // file is then removed; commitOrThrow says why).
  bool commit();
  // commit(), throwing `error` "<who>: could not write file : <name> (<reason>)"
  // when it fails, with the system's reason where it has one.
  void commitOrThrow(const char* who, const std::string& name);

  // Makes every later temporary a named one, as on a file system without
  // unnamed files; for tests.
  static void useNamedTemporariesForTests(bool named);
  // The next temporary looks at the stop signals' actions again, as in a new
  // process, to give the handler to those at their default action; for tests.
  static void lookAtSignalsAgainForTests();

 private:
  void discard();
  bool nameTemporary();

  int folder_ = -1;  // the folder of the name, opened without following links
  std::string base_;
  int slot_ = -1;  // where a signal finds the temporary's name
  int failure_ = 0;
  std::string temporary_;  // the temporary's name, empty while it has none
  std::unique_ptr<DescriptorStream> out_;
};
