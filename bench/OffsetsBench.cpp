// The offsets-table loops over 640 x 480 frames, each beside the plain
// indexed loop anyone would write for the same table (no checks) and
// OpenCV's cv::remap (nearest texel, integer map, one thread) doing the same
// fetches: the three tunnels (a 256 x 256 map scrolled by a displacement
// word), the absolute and relative remapping of a same-size picture, and the
// window copy of DynamicOffsets beside memcpy of the same bytes. cv::remap
// fetches the unlit texels only; the lit tunnel's colour-table step has no
// OpenCV peer. BM_OffsetsTube fills a whole table once (a script may do it
// every frame). BM_FrameOfOffsetsWork counts heap allocations and fails
// when there is one.
#include "bench/BenchRun.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects2d/OffsetsKernels.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/RemapSpans.h"
#include "support/HeapAllocationCount.h"

#if DEMOPLAYER_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr int kTexels = 65536;
constexpr uint32_t kWord = 0x0305;

struct TunnelFrames {
  std::vector<uint32_t> tube, linear, target, texture, lut, source, bigTable;
  std::vector<uint8_t> texture8, light, target8;
  TunnelFrames()
      : tube(kPixels), linear(kPixels), target(kPixels), texture(kTexels), lut(kTexels), source(kPixels),
        bigTable(static_cast<size_t>(kWidth * 2) * kHeight * 2), texture8(kTexels), light(kPixels),
        target8(kPixels) {
    fillOffsetsTube(tube.data(), kWidth, kHeight, kWidth / 2, kHeight / 2, 1.0f, 4096.0f, 4.0f);
    uint32_t seed = 12345;
    for (int t = 0; t < kTexels; ++t) {
      seed = seed * 1664525u + 1013904223u;
      texture[t] = seed;
      texture8[t] = static_cast<uint8_t>(seed >> 24);
      lut[t] = seed * 7u;
    }
    for (int i = 0; i < kPixels; ++i) {
      seed = seed * 1664525u + 1013904223u;
      source[i] = seed;
      light[i] = static_cast<uint8_t>(i / kWidth);
      // A mild static distortion: every pixel from a few pixels away, inside the picture.
      const int x = i % kWidth, y = i / kWidth;
      const int sx = (x + static_cast<int>(seed >> 29)) % kWidth, sy = (y + static_cast<int>(seed >> 30)) % kHeight;
      linear[i] = static_cast<uint32_t>(sy * kWidth + sx);
    }
    for (size_t i = 0; i < bigTable.size(); ++i) bigTable[i] = static_cast<uint32_t>(i * 2654435761u);
  }
};

TunnelFrames& frames() {
  static TunnelFrames shared;
  return shared;
}

std::vector<uint32_t>& relativeTable();

// The tables are built before the first timed iteration: built inside it,
// they would make that iteration last long enough for the row to stop there.
template <class Body>
void runFrames(benchmark::State& state, PixelPath path, Body body) {
  frames();
  relativeTable();
  setPixelPath(path);
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPixels);
}

// Tunnel32bpp.
void tunnel32() {
  TunnelFrames& f = frames();
  remapSpan32(f.target.data(), f.texture.data(), f.tube.data(), kWord, kPixels);
}
void BM_Tunnel32(benchmark::State& state) { runFrames(state, PixelPath::Fast, tunnel32); }
void BM_Tunnel32Sse2(benchmark::State& state) { runFrames(state, PixelPath::Sse2, tunnel32); }
void BM_Tunnel32PlainLoop(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    TunnelFrames& f = frames();
    for (int i = 0; i < kPixels; ++i) f.target[i] = f.texture[(f.tube[i] + kWord) & 0xFFFF];
  });
}

// Tunnel8bpp.
void tunnel8() {
  TunnelFrames& f = frames();
  remapSpan8(f.target8.data(), f.texture8.data(), f.tube.data(), kWord, kPixels);
}
void BM_Tunnel8(benchmark::State& state) { runFrames(state, PixelPath::Fast, tunnel8); }
void BM_Tunnel8PlainLoop(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    TunnelFrames& f = frames();
    for (int i = 0; i < kPixels; ++i) f.target8[i] = f.texture8[(f.tube[i] + kWord) & 0xFFFF];
  });
}

// TunnelLighted32bpp.
void tunnelLighted() {
  TunnelFrames& f = frames();
  remapLightedSpan(f.target.data(), f.texture8.data(), f.tube.data(), f.light.data(), f.lut.data(), kWord, kPixels);
}
void BM_TunnelLighted(benchmark::State& state) { runFrames(state, PixelPath::Fast, tunnelLighted); }
void BM_TunnelLightedPlainLoop(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    TunnelFrames& f = frames();
    for (int i = 0; i < kPixels; ++i)
      f.target[i] = f.lut[static_cast<uint32_t>(f.light[i]) << 8 | f.texture8[(f.tube[i] + kWord) & 0xFFFF]];
  });
}

// Remapping32bpp, absolute and relative (the relative table made from the absolute one).
void remapAbsolute() {
  TunnelFrames& f = frames();
  remapAbsoluteSpan(f.target.data(), f.source.data(), f.linear.data(), kPixels, kPixels);
}
void BM_RemapAbsolute(benchmark::State& state) { runFrames(state, PixelPath::Fast, remapAbsolute); }
void BM_RemapAbsolutePlainLoop(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    TunnelFrames& f = frames();
    for (int i = 0; i < kPixels; ++i) f.target[i] = f.source[f.linear[i]];
  });
}
std::vector<uint32_t>& relativeTable() {
  static std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(frames().linear);
    for (int i = 0; i < kPixels; ++i) t[i] -= static_cast<uint32_t>(i);
    return t;
  }();
  return table;
}
void remapRelative() {
  TunnelFrames& f = frames();
  remapRelativeSpan(f.target.data(), f.source.data(), relativeTable().data(), kPixels, kPixels);
}
void BM_RemapRelative(benchmark::State& state) { runFrames(state, PixelPath::Fast, remapRelative); }
void BM_RemapRelativePlainLoop(benchmark::State& state) {
  std::vector<uint32_t>& table = relativeTable();
  runFrames(state, PixelPath::Fast, [&table] {
    TunnelFrames& f = frames();
    for (int i = 0; i < kPixels; ++i) f.target[i] = f.source[i + static_cast<int32_t>(table[i])];
  });
}

// DynamicOffsets: a 640 x 480 window out of a 1280 x 960 table, beside
// memcpy of the same rows.
void BM_OffsetsWindowCopy(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    TunnelFrames& f = frames();
    copyOffsetsDisplaced(f.target.data(), f.bigTable.data() + 1280 * 100 + 50, kWord, 1280, kWidth, kHeight);
  });
}
void BM_OffsetsWindowMemcpy(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    TunnelFrames& f = frames();
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(f.target.data() + y * kWidth, f.bigTable.data() + 1280 * (100 + y) + 50, kWidth * 4);
  });
}

void BM_OffsetsTube(benchmark::State& state) {
  runFrames(state, PixelPath::Fast, [] {
    fillOffsetsTube(frames().target.data(), kWidth, kHeight, kWidth / 2, kHeight / 2, 1.0f, 4096.0f, 4.0f);
  });
}

#if DEMOPLAYER_HAVE_OPENCV
// The integer maps of cv::remap: the texel (u, v) of each displaced tube
// entry, and the source pixel of each linear entry.
struct RemapMaps {
  cv::Mat tube, linear;
  RemapMaps() : tube(kHeight, kWidth, CV_16SC2), linear(kHeight, kWidth, CV_16SC2) {
    TunnelFrames& f = frames();
    for (int i = 0; i < kPixels; ++i) {
      const uint32_t texel = (f.tube[i] + kWord) & 0xFFFF;
      tube.at<cv::Vec2s>(i / kWidth, i % kWidth) = cv::Vec2s(short(texel & 0xFF), short(texel >> 8));
      linear.at<cv::Vec2s>(i / kWidth, i % kWidth) = cv::Vec2s(short(f.linear[i] % kWidth), short(f.linear[i] / kWidth));
    }
    cv::setNumThreads(1);
  }
};
RemapMaps& maps() {
  static RemapMaps shared;
  return shared;
}
void openCvRemap(benchmark::State& state, cv::Mat source, cv::Mat target, const cv::Mat& map) {
  runFrames(state, PixelPath::Fast, [&] { cv::remap(source, target, map, cv::noArray(), cv::INTER_NEAREST); });
}
void BM_Tunnel32OpenCv(benchmark::State& state) {
  TunnelFrames& f = frames();
  openCvRemap(state, cv::Mat(256, 256, CV_8UC4, f.texture.data()), cv::Mat(kHeight, kWidth, CV_8UC4, f.target.data()),
              maps().tube);
}
void BM_Tunnel8OpenCv(benchmark::State& state) {
  TunnelFrames& f = frames();
  openCvRemap(state, cv::Mat(256, 256, CV_8UC1, f.texture8.data()),
              cv::Mat(kHeight, kWidth, CV_8UC1, f.target8.data()), maps().tube);
}
void BM_RemapOpenCv(benchmark::State& state) {
  TunnelFrames& f = frames();
  openCvRemap(state, cv::Mat(kHeight, kWidth, CV_8UC4, f.source.data()),
              cv::Mat(kHeight, kWidth, CV_8UC4, f.target.data()), maps().linear);
}
BENCHMARK(BM_Tunnel32OpenCv);
BENCHMARK(BM_Tunnel8OpenCv);
BENCHMARK(BM_RemapOpenCv);
#endif

// One frame of the family's per-frame work: tube table, window, three tunnels, a remap.
void BM_FrameOfOffsetsWork(benchmark::State& state) {
  frames();
  relativeTable();
  const long before = heapAllocations().load();
  for (auto _ : state) {
    TunnelFrames& f = frames();
    copyOffsetsDisplaced(f.target.data(), f.bigTable.data(), kWord, 1280, kWidth, kHeight);
    tunnel32();
    tunnel8();
    tunnelLighted();
    remapRelativeSpan(f.target.data(), f.source.data(), relativeTable().data(), kPixels, kPixels);
    benchmark::ClobberMemory();
  }
  const long allocations = heapAllocations().load() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("the frame allocated");
}
}  // namespace

BENCHMARK(BM_Tunnel32);
BENCHMARK(BM_Tunnel32Sse2);
BENCHMARK(BM_Tunnel32PlainLoop);
BENCHMARK(BM_Tunnel8);
BENCHMARK(BM_Tunnel8PlainLoop);
BENCHMARK(BM_TunnelLighted);
BENCHMARK(BM_TunnelLightedPlainLoop);
BENCHMARK(BM_RemapAbsolute);
BENCHMARK(BM_RemapAbsolutePlainLoop);
BENCHMARK(BM_RemapRelative);
BENCHMARK(BM_RemapRelativePlainLoop);
BENCHMARK(BM_OffsetsWindowCopy);
BENCHMARK(BM_OffsetsWindowMemcpy);
BENCHMARK(BM_OffsetsTube);
BENCHMARK(BM_FrameOfOffsetsWork);
