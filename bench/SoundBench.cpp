// Ten seconds of music through the sound layer (decode, convert, mix, publish
// positions, as the deterministic backend does per frame) next to the same
// ten seconds straight from libopenmpt and libmpg123. Compare the
// "realtime" counters: how many seconds of music one second of CPU renders.
#include "bench/BenchRun.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/SoundSystem.h"
#include "support/TestMusic.h"

namespace {
constexpr int kRate = 44100;
constexpr int kSeconds = 10;
constexpr int kFps = 25;
constexpr int kChunk = 1024;

// The music, made once: a 61 s module (8 patterns of 64 rows) and a 12 s stereo MP3.
struct BenchMusic {
  std::string folder, module, mp3, moduleBytes;
  bool ready = false;
  BenchMusic() {
    folder = benchScratchFolder().string();
    module = folder + "/song.xm";
    mp3 = folder + "/tone.mp3";
    moduleBytes = makeTestModule(ModuleFormat::Xm, 8, 64);
    std::ofstream(module, std::ios::binary) << moduleBytes;
    ready = encodeTestMp3(mp3, kRate, 2, 12);
  }
};

const BenchMusic& music() {
  static BenchMusic made;
  return made;
}

void countRealtime(benchmark::State& state) {
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ModuleDirect(benchmark::State& state) {
  std::vector<float> buffer(2 * kChunk);
  for (auto _ : state) {
    state.PauseTiming();
    openmpt_module* mod = openmpt_module_create_from_memory2(music().moduleBytes.data(), music().moduleBytes.size(),
                                                             openmpt_log_func_silent, nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr);
    state.ResumeTiming();
    for (int done = 0; done < kSeconds * kRate; done += kChunk)
      openmpt_module_read_interleaved_float_stereo(mod, kRate, kChunk, buffer.data());
    benchmark::DoNotOptimize(buffer.data());
    state.PauseTiming();
    openmpt_module_destroy(mod);
    state.ResumeTiming();
  }
  countRealtime(state);
}

void BM_Mp3Direct(benchmark::State& state) {
  std::vector<float> buffer(2 * kChunk);
  for (auto _ : state) {
    state.PauseTiming();
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    mpg123_format_none(decoder);
    mpg123_format(decoder, kRate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    mpg123_open(decoder, music().mp3.c_str());
    mpg123_scan(decoder);
    state.ResumeTiming();
    size_t bytes = 0;
    for (size_t done = 0; done < size_t{kSeconds} * kRate * 8; done += bytes) {
      int status = mpg123_read(decoder, buffer.data(), buffer.size() * sizeof(float), &bytes);
      if (status != MPG123_OK && status != MPG123_NEW_FORMAT) state.SkipWithError("the MP3 ended early");
    }
    benchmark::DoNotOptimize(buffer.data());
    state.PauseTiming();
    mpg123_delete(decoder);
    state.ResumeTiming();
  }
  countRealtime(state);
}

// Through the deterministic backend: load and play outside the timing, then
// the 250 pictures' worth of frame hooks that mix ten seconds.
void throughLayer(benchmark::State& state, bool module) {
  PlatformOptions options;
  options.headless = true;
  options.framesPerSecond = kFps;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<SoundSystem> system = makeSoundSystem(options);
    system->init(kRate, 32);
    if (module) system->playModule(system->loadModule(music().module));
    else system->playStream(system->openStream(music().mp3));
    state.ResumeTiming();
    for (int frame = 0; frame < kSeconds * kFps; ++frame) system->framePresented();
    state.PauseTiming();
    system->close();
    state.ResumeTiming();
  }
  countRealtime(state);
}

void BM_ModuleThroughLayer(benchmark::State& state) { throughLayer(state, true); }
void BM_Mp3ThroughLayer(benchmark::State& state) { throughLayer(state, false); }
}  // namespace

// With --benchmark_repetitions, "min" is the figure least disturbed by other
// work on the machine.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }
BENCHMARK(BM_ModuleDirect)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ModuleThroughLayer)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Mp3Direct)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Mp3ThroughLayer)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
