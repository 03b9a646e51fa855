#pragma once
// The player's one exception class: every failure is thrown as an `error`
// carrying its complete message and is caught only at the top level, which
// logs it and shows it in the error box.
#include <string>
#include <utility>

class error {
 public:
  explicit error(std::string text) : message(std::move(text)) {}
  virtual ~error() = default;
  error(const error&) = default;
  error& operator=(const error&) = default;

  std::string message;
};
