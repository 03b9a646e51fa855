/*
 * Swaps descriptor 2 for a temporary file and back; release() and the destructor both go through
 * restore(), and only release() then copies the file out.
 */
#include "platform/HeldBackStderr.h"

#include <unistd.h>

HeldBackStderr::HeldBackStderr() {
  std::fflush(stderr);
  held_ = std::tmpfile();
  if (held_ == nullptr) return;
  saved_ = dup(STDERR_FILENO);
  if (saved_ < 0 || dup2(fileno(held_), STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
    std::fclose(held_);
    held_ = nullptr;
  }
}

HeldBackStderr::~HeldBackStderr() {
  restore();
  if (held_ != nullptr) std::fclose(held_);
}

void HeldBackStderr::restore() {
  if (saved_ < 0) return;
  // Buffered text must reach the temporary file before descriptor 2 is switched back.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
}

void HeldBackStderr::release() {
  restore();
  if (held_ == nullptr) return;
  std::rewind(held_);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, held_)) > 0) std::fwrite(buffer, 1, n, stderr);
  std::fflush(stderr);
  std::fclose(held_);
  held_ = nullptr;
}
