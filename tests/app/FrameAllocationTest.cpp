// The frame loop allocates nothing: a run of many frames makes exactly as many
// heap allocations as a run of a few. Each run happens in a child process, so
// both start from the same state.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/Player.h"
#include "support/HeapAllocationCounter.h"
#include "support/TestSupport.h"

namespace {
// Heap allocations made by one headless run that ends at `frames`; -1 when
// the child failed.
long allocationsOfRun(int frames) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    PlatformOptions options;
    options.headless = true;
    options.framesPerSecond = 10.0;
    options.escapeAtFrame = frames;
    long before = heapAllocations().load();
    int status = runPlayer(options);
    long count = status == 0 ? heapAllocations().load() - before : -1;
    ssize_t written = write(channel[1], &count, sizeof count);
    _exit(written == sizeof count ? 0 : 1);
  }
  close(channel[1]);
  long count = -1;
  if (read(channel[0], &count, sizeof count) != sizeof count) count = -1;
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return count;
}
}  // namespace

TEST(FrameAllocation, FramesAllocateNothing) {
  ScopedDemoDir dir;
  writeFile("config.txt",
            "sizex = 64\nsizey = 48\nheight = 40\nheight_offset = 4\nmax_64k_slots = 2\nmax_screen_slots = 1\n"
            "max_polys = 10\nmax_verts = 30\nmax_edges = 30\nNOSOUND COUNTERS\n");
  copyGlyphSheet();
  // An empty timeline, and one whose effects fill the screen every frame (a
  // small tile among them, drawn a row of tiles at a time);
  // with COUNTERS every frame also writes and draws the frame-rate line.
  for (const char* mainText :
       {"wait 99999\n",
        "create Vector3 c = sinus [ ( 128 , 128 , 128 ) , ( 100 , 50 , 25 ) , 3 ]\n"
        "create FillColor32bpp fill { color = c render = const 16 }\n"
        "create FillLayer32bpp tiles { source = screen offset = const ( 7 , 3 ) render = const 288 }\n"
        "create MaskLayer32bpp mask { source = screen use_alphamap = false }\n"
        "create FillAlphachannel32bpp alpha { }\n"
        "create Crop32bpp crop { source = screen pos_x = const 1 }\n"
        "create Layer32bpp tile = size 9 7\n"
        "create FillLayer32bpp small { source = tile offset = const ( 2 , 5 ) render = const 16 }\n"
        "play fill 0 999 0 1 0\nplay tiles 0 999 0 1 1\nplay alpha 0 999 0 1 2\nplay mask 0 999 0 1 3\n"
        "play crop 0 999 0 1 4\nplay small 0 999 0 1 5\nwait 99999\n"}) {
    SCOPED_TRACE(mainText);
    writeFile("main.txt", mainText);
    long few = allocationsOfRun(3);
    long many = allocationsOfRun(60);
    ASSERT_GT(few, 0);
    EXPECT_EQ(many, few) << few;
  }
}
