#pragma once
// One script file run as a timeline. Each `step` at a time t reads commands as
// far as the script allows at t (create, modify, execute, destroy, play, wait,
// waitframe, end), drops the entries whose end is not later than t, then
// executes every live entry whose start is not later than t, at the value
// (t - start) * rate + base, in ascending `order` (equal orders in table order).
//
// The text is read once, front to back, across the steps; it ends after its
// last command, whatever blanks, line breaks or comments follow it; a command
// that the end cuts short is refused (Tokenizer::beginCommand). `end`
// throws the plain text "end of demo"; any other word where a command is due
// is refused. At most kMaxEntries entries are live; a `play`
// beyond that throws a positioned `error`. A step allocates nothing unless it
// reads commands, and fetches effects by name without building strings.
//
// A caught stop signal ends the run before the next command is read or the
// next entry executed (core/StopRequest.h), however long the frame.
//
// Scripts nest through the Interpreter effect: a script cannot be stepped
// while its own step runs ("<runningPosition>: command interpreter : script
// is already running"), and at most kMaxNestedScripts steps run nested.
//
// An `error` passing up through a step gets its place (core/ErrorContext.h):
// the position of the command being read, or the effect of a play entry with
// its `play` line and its creation; an error while reading a command also
// gets notes on what was read before it: a quoted text of the command that
// runs over lines, a block or a command left unfinished.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "core/Tokenizer.h"

class error;

// The command keywords (exact, case-sensitive); readCommands compares a
// token with them in this order.
enum class Command { Create, Modify, Execute, Destroy, Play, Wait, Waitframe, End };
struct CommandKeyword {
  std::string_view keyword;
  Command command;
};
std::span<const CommandKeyword> commandKeywords();

struct PlayEntry {
  std::string name;  // the effect resource, looked up at each execution
  float start = 0.0f;
  float end = 0.0f;
  float base = 0.0f;
  float rate = 0.0f;
  int order = 0;
  int playLine = 0;  // the line of its `play` command, for errors
};

class CommandInterpreter {
 public:
  static constexpr int kMaxEntries = 128;
  static constexpr int kMaxNestedScripts = 16;

  // Opens the script (InputFile's errors), from the archive in archive mode.
  explicit CommandInterpreter(const std::string& fileName);
  CommandInterpreter(const CommandInterpreter&) = delete;
  CommandInterpreter& operator=(const CommandInterpreter&) = delete;

  void step(float t);
  void readCommands(float t);
  void buildActiveList(float t);

  int count() const { return count_; }
  const PlayEntry& entry(int index) const { return entries_[index]; }
  int activeCount() const { return activeCount_; }
  const PlayEntry& active(int k) const { return entries_[active_[k]]; }
  float waitTime() const { return waitTime_; }
  // True when the text ended before any command was read: an empty file, or
  // one of blanks, line breaks and comments only.
  bool endedWithoutCommand() const { return !tokens_.good() && !readAnyToken_; }
  std::string where() const { return tokens_.where(); }
  // Throws `error` "<runningPosition>: command interpreter : script is already
  // running" while its step runs (an effect it executes may try to step it again).
  void refuseIfStepping() const;
  // "line N of F" of what the script is doing: the `play` line of the entry
  // it is executing, else the command it is reading.
  std::string runningPosition() const;

 private:
  void play(float t);
  void dropEnded(float t);
  void readCommandsFrom(float t);
  // executeEffect, naming the entry's effect in the context of its error.
  void runPlayed(std::string_view name, float value, int playLine);
  void noteCutShort(error& failure) const;

  std::array<PlayEntry, kMaxEntries> entries_;
  std::array<int, kMaxEntries> active_{};  // indexes into entries_, in execution order
  int count_ = 0;
  int activeCount_ = 0;
  Tokenizer tokens_;
  float waitTime_ = 0.0f;
  int commandLine_ = 0;  // the line of the command being read
  int runningPlayLine_ = 0;  // the `play` line of the entry being executed, 0 when none
  bool stepping_ = false;
  bool readAnyToken_ = false;
};

// Executes the effect stored under `name` at `value` (Repository::aquire
// with "Modifier"), counting the execution so the effect cannot be destroyed
// meanwhile.
void executeEffect(std::string_view name, float value);
