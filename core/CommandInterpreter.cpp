/*
 * Runs a script as a timeline: a step reads the commands due, then executes the play entries in
 * force. readCommands feeds the table entries_[0..count_), dropEnded compacts it, and
 * buildActiveList turns it into the sorted indexes that step walks, so these calls must keep that
 * order. Both a scheduled entry and a play that comes too late go through runPlayed and
 * executeEffect, which add context to an error on its way out. The read position in tokens_ and
 * waitTime_ carry over from step to step.
 */
#include "core/CommandInterpreter.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "core/Error.h"
#include "core/ErrorContext.h"
#include "core/LogStream.h"
#include "core/Modifier.h"
#include "core/Repository.h"
#include "core/StopRequest.h"

namespace {
constexpr CommandKeyword kCommandKeywords[] = {
    {"create", Command::Create},   {"modify", Command::Modify}, {"execute", Command::Execute},
    {"destroy", Command::Destroy}, {"play", Command::Play},     {"wait", Command::Wait},
    {"waitframe", Command::Waitframe}, {"end", Command::End},
};

int nestedSteps = 0;  // steps of all scripts now running, the outermost included

// Holds the script's stepping flag and one unit of nestedSteps for the length of a step. The
// destructor gives both back when an exception leaves the step too; otherwise the script would
// stay refused as already running. A copy would count down twice, hence the deleted copy
// operations.
class StepScope {
 public:
  explicit StepScope(bool& stepping) : stepping_(stepping) {
    stepping_ = true;
    ++nestedSteps;
  }
  ~StepScope() {
    stepping_ = false;
    --nestedSteps;
  }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  bool& stepping_;
};
}  // namespace

std::span<const CommandKeyword> commandKeywords() { return kCommandKeywords; }

void executeEffect(std::string_view name, float value) {
  ResourceOf<Modifier>& effect = repository().aquireResource<Modifier>(name);
  // Declared outside the try so that the execution is still counted while the handler inspects the
  // effect.
  ResourceExecution running(effect);
  try {
    effect.get().execute(value);
  } catch (error& failure) {
    noteParameterHolding(failure, effect.get());
    throw;
  }
}

CommandInterpreter::CommandInterpreter(const std::string& fileName) : tokens_(fileName) {}

void CommandInterpreter::refuseIfStepping() const {
  if (stepping_) throw error(runningPosition() + ": command interpreter : script is already running");
}

void CommandInterpreter::step(float t) {
  refuseIfStepping();
  // Tested before the StepScope exists, so a refused step changes neither the flag nor the count.
  // With 16 steps running, the next one is refused.
  if (nestedSteps >= kMaxNestedScripts)
    throw error(where() + ": command interpreter : too many nested scripts (at most " +
                std::to_string(kMaxNestedScripts) + ")");
  StepScope scope(stepping_);
  readCommands(t);
  dropEnded(t);
  buildActiveList(t);
  for (int k = 0; k < activeCount_; ++k) {
    endRunOnStopSignal();
    const PlayEntry& e = entries_[active_[k]];
    // With start 10, rate 2 and base 1, an entry executed at t = 12 gets (12 - 10) * 2 + 1 = 5.
    runPlayed(e.name, (t - e.start) * e.rate + e.base, e.playLine);
  }
}

std::string CommandInterpreter::runningPosition() const {
  return positionText(runningPlayLine_ != 0 ? runningPlayLine_ : commandLine_, tokens_.fileName());
}

void CommandInterpreter::runPlayed(std::string_view name, float value, int playLine) {
  runningPlayLine_ = playLine;
  // Resets the line on return and on exception alike, since runningPosition takes any nonzero
  // value as an entry still being executed.
  struct Done {
    int& line;
    ~Done() { line = 0; }
  } done{runningPlayLine_};
  try {
    executeEffect(name, value);
  } catch (error& failure) {
    notePlayedEffect(failure, name, repository().find(name), positionText(playLine, tokens_.fileName()));
    throw;
  }
}

// After a swap, i stays put because the entry moved in has not been tested yet. With ends 3, 9, 2
// at t = 5, the first goes, then the third that took its place, and the second ends up at index 0.
// Survivors can thus change table order, which decides between equal play orders.
void CommandInterpreter::dropEnded(float t) {
  for (int i = 0; i < count_;) {
    if (entries_[i].end <= t) {
      // The last live entry takes its place; swapping moves no text.
      if (i != count_ - 1) std::swap(entries_[i], entries_[count_ - 1]);
      --count_;
    } else {
      ++i;
    }
  }
}

void CommandInterpreter::buildActiveList(float t) {
  activeCount_ = 0;
  for (int i = 0; i < count_; ++i)
    if (entries_[i].start <= t) active_[activeCount_++] = i;
  // By order, equal orders in table order: sorting on (order, index) gives the
  // stable order without the quadratic insertion sort or a scratch buffer.
  std::sort(active_.begin(), active_.begin() + activeCount_, [this](int a, int b) {
    // Orders 2, 1, 2 at indexes 0, 1, 2 give the sequence 1, 0, 2. No two indexes are equal, so
    // the result is fully determined.
    return entries_[a].order != entries_[b].order ? entries_[a].order < entries_[b].order : a < b;
  });
}

void CommandInterpreter::play(float t) {
  std::string name = tokens_.readToken();
  float start = tokens_.readFloat();
  float end = tokens_.readFloat();
  float base = tokens_.readFloat();
  float rate = tokens_.readFloat();
  int order = tokens_.readInt();
  // The six arguments are read before this test, so the tokenizer stands past the command
  // whichever way it goes.
  if (end > t) {
    if (count_ == kMaxEntries)
      throw error(positionText(commandLine_, tokens_.fileName()) + ": command interpreter : too many live play entries (at most " +
                  std::to_string(kMaxEntries) + ") : " + name);
    // The slot may hold leftovers of a dropped entry, so every field is assigned. The name is
    // moved only here, after the error text above could still need it.
    PlayEntry& e = entries_[count_];
    e.name = std::move(name);
    e.start = start;
    e.end = end;
    e.base = base;
    e.rate = rate;
    e.order = order;
    e.playLine = commandLine_;
    ++count_;
    return;
  }
  logStream() << "play once (deadline miss): " << name << " at time " << end << std::endl;
  // A play whose end is not later than t never enters the table: it runs at once, at its final
  // value, and its order plays no part. Start 10, end 14, rate 2 and base 1 give 9.
  runPlayed(name, (end - start) * rate + base, commandLine_);
}

void CommandInterpreter::readCommands(float t) {
  if (t < waitTime_) return;
  try {
    readCommandsFrom(t);
  } catch (error& failure) {
    noteQuotedTextAcrossLines(failure, tokens_);
    noteCutShort(failure);
    noteCommandRead(failure, positionText(commandLine_, tokens_.fileName()));
    throw;
  }
}

namespace {
const CommandKeyword* findCommand(std::string_view word) {
  for (const CommandKeyword& command : kCommandKeywords)
    if (word == command.keyword) return &command;
  return nullptr;
}
}  // namespace

// A command word on a later line, read as a part of the command that failed,
// most often means that command lacks its end: a "}", "]" or ")" (named
// with the line where it opened), or a value.
void CommandInterpreter::noteCutShort(error& failure) const {
  // The later line is required because a command word on the command's own line may be an ordinary
  // argument, such as an effect's name.
  if (!tokens_.inCommand() || tokens_.atEnd() || tokens_.tokenLine() <= commandLine_) return;
  const CommandKeyword* next = findCommand(tokens_.token());
  if (!next) return;
  const std::string before =
      " before the command word " + std::string(next->keyword) + " at line " + std::to_string(tokens_.tokenLine());
  if (const Tokenizer::Opening* open = tokens_.innermostOpening())
    noteTextBefore(failure, tokens_.openedAt(open->opener, open->line) + " is not closed" + before);
  else
    noteTextBefore(failure, "the command " + tokens_.command() + " at " + positionText(commandLine_, tokens_.fileName()) +
                                " is not complete" + before);
}

void CommandInterpreter::readCommandsFrom(float t) {
  while (tokens_.good()) {
    endRunOnStopSignal();
    tokens_.endCommand();
    tokens_.nextToken();
    // Blanks, line breaks or a comment after the last command: the text ends
    // there, as when its last character ends that command.
    if (tokens_.atEnd()) return;
    commandLine_ = tokens_.tokenLine();
    readAnyToken_ = true;
    const CommandKeyword* found = findCommand(tokens_.token());
    if (!found) throw error(where() + ": command interpreter : unknow keyword : " + tokens_.tokenText());
    tokens_.beginCommand(found->keyword);
    switch (found->command) {
      case Command::Play:
        play(t);
        break;
      case Command::Execute:
        repository().execute(tokens_, 0.0f);
        break;
      case Command::Modify:
        repository().modify(tokens_);
        break;
      case Command::Create:
        repository().create(tokens_);
        break;
      case Command::Destroy:
        repository().destroy(tokens_.readToken());
        break;
      case Command::Waitframe:
        // The tokenizer keeps its place, so the next step goes on with the command after this one.
        return;
      case Command::Wait:
        waitTime_ = tokens_.readFloat();
        logStream() << std::endl << "waitTime : " << waitTime_ << std::endl << kDashLine << std::endl << std::endl;
        // After "wait 5", a step at t = 3 stops here and readCommands returns early until t
        // reaches 5; a step already at t = 6 reads on.
        if (t < waitTime_) return;
        break;
      case Command::End:
        // A std::string is no `error`, so the handlers in this file let it through without notes.
        throw std::string("end of demo");
    }
  }
}
