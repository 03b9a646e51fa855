/*
 * Times each frame and writes one line for it through a replacing output file. The constructor
 * resolves the folder, opens the file and writes the header. After that, startFrame() has to come
 * before each endFrame(), which measures from the stored start, and commit() comes last.
 */
#include "app/FrameTimesReport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "core/Error.h"
#include "core/LogStream.h"

namespace {
const char* const kWho = "DEMOPLAYER_FRAME_TIMES";

[[noreturn]] void cannotCreate(const std::string& name, int reason) {
  std::string text = std::string(kWho) + ": could not create file : " + name;
  // Reason 0 means no system error is known, and the brackets are left out.
  if (reason != 0) text += std::string(" (") + std::strerror(reason) + ")";
  throw error(text);
}

// `name` with its folder part resolved to a real absolute path, so that the
// file is written where the user's links lead.
std::string resolvedName(const std::string& name) {
  const size_t slash = name.rfind('/');
  // "out/t.txt" splits into "out" and "t.txt", and a bare "t.txt" gets ".". "/t.txt" needs its own
  // case, as the text before its slash is empty.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") cannotCreate(name, EISDIR);
  char real[PATH_MAX];
  if (!realpath(folder.c_str(), real)) cannotCreate(name, errno);
  logstream::instance();  // the log is one of the files no output replaces
  const std::string resolved = real;
  return (resolved == "/" ? resolved : resolved + "/") + base;
}
}  // namespace

FrameTimesReport::FrameTimesReport(const std::string& name) : name_(name), file_(resolvedName(name), kWho) {
  std::ostream* out = file_.stream();
  if (!out || !*out) cannotCreate(name_, 0);
  *out << "# frame, demo time (s), wall time (ms) from the start of the frame's work to its presentation,"
          " capture excluded\n";
}

void FrameTimesReport::endFrame(float demoTime) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  char line[96];
  const int length = std::snprintf(line, sizeof line, "%lld %.6f %.3f\n", static_cast<long long>(frame_),
                                   static_cast<double>(demoTime), ms);
  // snprintf returns the length it wanted, which may exceed the buffer, so at most 95 characters
  // are written, without the terminating null.
  if (length > 0) file_.stream()->write(line, std::min<int>(length, sizeof line - 1));
  ++frame_;
}

void FrameTimesReport::commit() { file_.commitOrThrow(kWho, name_); }
