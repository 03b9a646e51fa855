#pragma once
// Holds back what is written to standard error (file descriptor 2, so the
// lines C libraries print themselves as well) while an attempt runs, so a
// failed attempt can be reported in one line of the player's own. The sound
// card's open uses it: without a card, the audio library under SDL prints
// lines of its own that the player's "no sound device" line says better.
#include <cstdio>

class HeldBackStderr {
 public:
  // Sends standard error into a temporary file; when that cannot be set up,
  // standard error stays as it was and nothing is held back.
  HeldBackStderr();
  // Restores standard error and drops what was held back (see release).
  ~HeldBackStderr();
  HeldBackStderr(const HeldBackStderr&) = delete;
  HeldBackStderr& operator=(const HeldBackStderr&) = delete;

  // Restores standard error and writes out what was held back, in order.
  void release();

 private:
  void restore();

  int saved_ = -1;          // the original descriptor 2, duplicated
  std::FILE* held_ = nullptr;
};
