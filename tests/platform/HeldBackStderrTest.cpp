// Standard error held back during an attempt: dropped when the holder ends,
// written out in order on release.
#include "platform/HeldBackStderr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
// Runs `body` with descriptor 2 sent to a file; returns what reached it.
template <class Body>
std::string stderrOf(Body body) {
  std::fflush(stderr);
  std::FILE* file = std::tmpfile();
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(file), STDERR_FILENO);
  body();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

void printBoth(const char* stream, const char* raw) {
  std::fputs(stream, stderr);
  ASSERT_EQ(write(STDERR_FILENO, raw, std::char_traits<char>::length(raw)),
            static_cast<ssize_t>(std::char_traits<char>::length(raw)));
}

TEST(HeldBackStderr, DropsWhatWasHeldUnlessReleased) {
  EXPECT_EQ(stderrOf([] {
              std::fputs("before\n", stderr);
              { HeldBackStderr held; printBoth("dropped\n", "raw dropped\n"); }
              std::fputs("after\n", stderr);
            }),
            "before\nafter\n");
  EXPECT_EQ(stderrOf([] {
              HeldBackStderr held;
              printBoth("kept\n", "raw kept\n");
              held.release();
              std::fputs("after\n", stderr);
            }),
            "kept\nraw kept\nafter\n");
}
}  // namespace
