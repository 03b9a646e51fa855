// The frame loop allocates nothing: a run of many frames makes exactly as many
// heap allocations as a run of a few. Each run happens in a child process, so
// both start from the same state.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/FrameTimesReport.h"
#include "app/Player.h"
#include "support/HeapAllocationCounter.h"
#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {
// Heap allocations made by one headless run that ends at `frames` (every
// frame captured into `captureDir` by `captureThreads` writers, when given),
// with a frame-time report when `frameTimes` names one; -1 when the child
// failed.
long allocationsOfRun(int frames, const std::string& captureDir = "", int captureThreads = 0,
                      const char* frameTimes = nullptr) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    PlatformOptions options;
    options.headless = true;
    options.framesPerSecond = 10.0;
    options.escapeAtFrame = frames;
    options.captureDir = captureDir;
    options.captureThreads = captureThreads;
    resetPlayerForTests();  // what earlier tests of this process left is not this run's
    std::optional<FrameTimesReport> report;
    if (frameTimes) report.emplace(frameTimes);
    long before = heapAllocations().load();
    int status = runPlayer(options, report ? &*report : nullptr);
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
            "sizex = 64\nsizey = 48\nheight = 40\nheight_offset = 4\nmax_64k_slots = 16\nmax_screen_slots = 6\n"
            "max_polys = 10\nmax_verts = 30\nmax_edges = 30\nNOSOUND COUNTERS\n");
  copyGlyphSheet();
  writeBytes("pal.pcx", pcxFile(2, 2, std::vector<uint8_t>(4, 1), ColorTable{}));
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
        "play crop 0 999 0 1 4\nplay small 0 999 0 1 5\nwait 99999\n",
        // The offsets-table family: a table rebuilt, moved and read every frame.
        "create Layer32bpp table = size 64 40\n"
        "create Layer32bpp wide = size 64 80\n"
        "create Layer32bpp map = size 256 256\n"
        "create Layer8bpp map8 = size 256 256\n"
        "create Layer32bpp lut = size 256 256\n"
        "create Layer8bpp light = size 64 40\n"
        "create Vector2 d = linear [ ( 0 , 0 ) , ( 99 , 40 ) , 0.1 ]\n"
        "create OffsetsTube tube { offsets = wide fov = create Float f = linear [ 1 , 9 , 0.1 ] }\n"
        "create DynamicOffsets window { offsets = table source_offsets = wide position = d displacement = d }\n"
        "create Tunnel32bpp tunnel { map = map offsets = table displacement = d }\n"
        "create TunnelLighted32bpp lit { map = map8 lightmap = light lut = lut offsets = table displacement = d }\n"
        "create Remapping32bpp remap { source = screen offsets = table relative = true }\n"
        "play tube 0 999 0 1 0\nplay window 0 999 0 1 1\nplay tunnel 0 999 0 1 2\nplay lit 0 999 0 1 3\n"
        "play remap 0 999 0 1 4\nwait 99999\n",
        // Pictures through the 3D quad, a lens flare, and the depth effects.
        "create Layer32bpp pic = size 32 32\n"
        "create Float r = linear [ 0 , 6 , 1 ]\n"
        "create PutSprite32bpp turned { source = pic rotation = r }\n"
        "create Billboard32bpp board { source = pic position = const ( 0 , 0 , 80 ) rotation = r }\n"
        "create Layer8bpp film = size 16 64\n"
        "create Palette pal = pal.pcx\n"
        "create Zbuffer zbuffer = 64 40\n"
        "create Layer8bpp alphas = size 64 40\n"
        "create Vector3 at = linear [ ( -1 , -1 , 0 ) , ( 1 , 1 , 1 ) , 0.1 ]\n"
        "create Lensflare32bpp flare { film = film palette = pal nbr_frames = const 4 position = at }\n"
        "create UpdateZbuffer step { }\n"
        "create FogZbuffer32bpp fog { source = pic }\n"
        "create Zbuffer2Alphamap amap { alphamap = alphas }\n"
        "play turned 0 999 0 1 0\nplay board 0 999 0 1 1\nplay flare 0 999 0 1 2\nplay step 0 999 0 1 3\n"
        "play fog 0 999 0 1 4\nplay amap 0 999 0 1 5\nwait 99999\n"}) {
    SCOPED_TRACE(mainText);
    writeFile("main.txt", mainText);
    long few = allocationsOfRun(3);
    long many = allocationsOfRun(60);
    ASSERT_GT(few, 0);
    EXPECT_EQ(many, few) << few;
  }
  // The frame-time report's lines go through the file's fixed buffer.
  writeFile("main.txt", "wait 99999\n");
  long few = allocationsOfRun(3, "", 0, "times.txt");
  long many = allocationsOfRun(200, "", 0, "times.txt");
  ASSERT_GT(few, 0);
  EXPECT_EQ(many, few) << few;
}

// A captured run too: the frames in flight go through a fixed pool of
// buffers, and each writer sizes its own once, as it starts.
TEST(FrameAllocation, CapturedFramesAllocateNothing) {
  ScopedDemoDir dir;
  writeFile("config.txt",
            "sizex = 64\nsizey = 48\nheight = 40\nheight_offset = 4\nmax_64k_slots = 16\nmax_screen_slots = 6\n"
            "max_polys = 10\nmax_verts = 30\nmax_edges = 30\nNOSOUND COUNTERS\n");
  copyGlyphSheet();
  writeFile("main.txt",
            "create Vector3 c = sinus [ ( 128 , 128 , 128 ) , ( 100 , 50 , 25 ) , 3 ]\n"
            "create FillColor32bpp fill { color = c render = const 16 }\nplay fill 0 999 0 1 0\nwait 99999\n");
  std::filesystem::create_directory("capture");
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    const long few = allocationsOfRun(3, dir.path() + "/capture", threads);
    const long many = allocationsOfRun(60, dir.path() + "/capture", threads);
    ASSERT_GT(few, 0);
    EXPECT_EQ(many, few) << few;
  }
}
