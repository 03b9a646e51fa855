#pragma once
// The player's one exception class: every failure is thrown as an `error`
// carrying its complete message and is caught only at the top level, which
// logs it and shows it in the error box.
//
// `context` says where the failure happened, for the reader of the message:
// the script command being read and the effects that were running, filled in
// as the error passes up through the timeline (core/ErrorContext.h). The
// message itself stays as it was thrown.
#include <string>
#include <utility>

class error {
 public:
  explicit error(std::string text) : message(std::move(text)) {}
  virtual ~error() = default;
  error(const error&) = default;
  error& operator=(const error&) = default;

  std::string message;
  // One line, innermost place first; empty when nothing was added.
  std::string context;
  // Whether `context` names a place (a command, an opening, an effect), not
  // only notes on the text read before the fault.
  bool contextNamesPlace = false;
  // Whether `context` names the effect parameter at fault (noteParameter).
  bool namesParameter = false;
  // The resource name a Repository lookup did not find or found of another
  // type, so that the effect around can name the parameter holding it; empty
  // for other failures.
  std::string resourceName;
};
