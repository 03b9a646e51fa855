// How many writer threads a capture takes: the number asked for, else one per
// processor the process may run on (its affinity mask, as taskset sets it).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FrameCapture.h"

TEST(FrameCapture, TakesTheWritersAskedForElseOnePerAllowedProcessor) {
  EXPECT_EQ(captureWriterCount(1), 1);
  EXPECT_EQ(captureWriterCount(3), 3);
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(captureWriterCount(0), CPU_COUNT(&allowed));
  // A process held to one processor takes one writer: the frames are then
  // written on the render thread.
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  const pid_t child = fork();
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    _exit(sched_setaffinity(0, sizeof one, &one) == 0 && captureWriterCount(0) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
