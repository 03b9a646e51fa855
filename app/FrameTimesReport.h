#pragma once
// The report DEMOPLAYER_FRAME_TIMES asks for: a header line that begins with
// "#", then one line a presented frame, "FRAME TIME MS": the frame's number
// from 0, its demo time in seconds, and the milliseconds of wall time from the
// start of its work to just before it is presented (a capture, made while the
// frame is presented, is left out). The file is written as the tools' outputs
// are: into a temporary beside it that commit() puts in its place whole; until
// then, and when anything fails, an existing file keeps its content. Lines go
// through the stream's fixed buffer: a frame allocates nothing.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/OutputFile.h"

class FrameTimesReport {
 public:
  // `name` is absolute or relative to the working folder; the links of its
  // folder part are followed (the user names it), the file itself may not be
  // one. Throws `error` "DEMOPLAYER_FRAME_TIMES: could not create file : <name>"
  // (with the system's reason when the folder cannot be found), or one of
  // ReplacingOutputFile's refusals.
  explicit FrameTimesReport(const std::string& name);

  void startFrame() { start_ = std::chrono::steady_clock::now(); }
  // The line of the frame started last, at demo time `demoTime`.
  void endFrame(float demoTime);
  // Throws `error` "DEMOPLAYER_FRAME_TIMES: could not write file : <name> (<reason>)"
  // when a write or the final rename failed.
  void commit();

 private:
  std::string name_;
  ReplacingOutputFile file_;
  std::chrono::steady_clock::time_point start_;
  int64_t frame_ = 0;
};
