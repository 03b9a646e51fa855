// Ten seconds of music through the sound layer (decode, convert, mix, publish
// positions, as the deterministic backend does per frame) next to the same
// ten seconds straight from libopenmpt and libmpg123; a 48 kHz MP3, which the
// layer resamples to the mix rate, next to libmpg123 and SDL2's audio stream
// doing that conversion. Compare the "realtime" counters: how many seconds of
// music one second of CPU renders.
#include "bench/BenchRun.h"

#include <SDL.h>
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
// The rate of the MP3 that has to be resampled to kRate.
constexpr int kResampledMp3Rate = 48000;

// The music, made once: a 61 s module (8 patterns of 64 rows) and two 12 s
// stereo MP3s, one at the mix rate and one at kResampledMp3Rate.
struct BenchMusic {
  std::string folder, module, mp3, resampledMp3, moduleBytes;
  bool ready = false;
  bool resampledMp3Ready = false;
  BenchMusic() {
    folder = benchScratchFolder().string();
    module = folder + "/song.xm";
    mp3 = folder + "/tone.mp3";
    resampledMp3 = folder + "/tone48k.mp3";
    moduleBytes = makeTestModule(ModuleFormat::Xm, 8, 64);
    std::ofstream(module, std::ios::binary) << moduleBytes;
    ready = encodeTestMp3(mp3, kRate, 2, 12);
    resampledMp3Ready = encodeTestMp3(resampledMp3, kResampledMp3Rate, 2, 12);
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

// A libmpg123 decoder of `fileName`, scanned, giving stereo float at `rate`.
mpg123_handle* openFloatStereoMp3(const std::string& fileName, int rate) {
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  mpg123_format_none(decoder);
  mpg123_format(decoder, rate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
  mpg123_open(decoder, fileName.c_str());
  mpg123_scan(decoder);
  return decoder;
}

void BM_Mp3Direct(benchmark::State& state) {
  std::vector<float> buffer(2 * kChunk);
  for (auto _ : state) {
    state.PauseTiming();
    mpg123_handle* decoder = openFloatStereoMp3(music().mp3, kRate);
    state.ResumeTiming();
    size_t bytes = 0;
    for (size_t done = 0; done < size_t{kSeconds} * kRate * 8; done += bytes) {
      int status = mpg123_read(decoder, buffer.data(), buffer.size() * sizeof(float), &bytes);
      if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
        state.SkipWithError("the MP3 ended early");
        break;  // a stream that has ended reads no more bytes: the loop would never end
      }
    }
    benchmark::DoNotOptimize(buffer.data());
    if (state.error_occurred()) {  // timing may not be paused once the row has failed
      mpg123_delete(decoder);
      break;
    }
    state.PauseTiming();
    mpg123_delete(decoder);
    state.ResumeTiming();
  }
  countRealtime(state);
}

// libmpg123 decoding the 48 kHz MP3 and SDL2's audio stream converting it to
// stereo float at the mix rate, the way the player converted before it
// resampled with libsyn123.
void BM_Mp3ResampledDirect(benchmark::State& state) {
  if (!music().resampledMp3Ready) {
    state.SkipWithError("lame could not make the 48 kHz MP3");
    return;
  }
  std::vector<float> decoded(2 * kChunk), converted(2 * kChunk);
  constexpr int kWantedBytes = kSeconds * kRate * 2 * static_cast<int>(sizeof(float));
  const int convertedBytes = static_cast<int>(converted.size() * sizeof(float));
  for (auto _ : state) {
    state.PauseTiming();
    mpg123_handle* decoder = openFloatStereoMp3(music().resampledMp3, kResampledMp3Rate);
    SDL_AudioStream* converter = SDL_NewAudioStream(AUDIO_F32SYS, 2, kResampledMp3Rate, AUDIO_F32SYS, 2, kRate);
    if (!converter) {
      state.SkipWithError(SDL_GetError());
      mpg123_delete(decoder);
      break;
    }
    state.ResumeTiming();
    for (int done = 0; done < kWantedBytes;) {
      int got = SDL_AudioStreamGet(converter, converted.data(), std::min(kWantedBytes - done, convertedBytes));
      if (got > 0) {
        done += got;
        continue;
      }
      size_t bytes = 0;
      int status = mpg123_read(decoder, decoded.data(), decoded.size() * sizeof(float), &bytes);
      if (got < 0 || (status != MPG123_OK && status != MPG123_NEW_FORMAT) ||
          SDL_AudioStreamPut(converter, decoded.data(), static_cast<int>(bytes)) != 0) {
        state.SkipWithError("the MP3 ended early or SDL could not convert it");
        break;
      }
    }
    benchmark::DoNotOptimize(converted.data());
    if (!state.error_occurred()) state.PauseTiming();
    SDL_FreeAudioStream(converter);
    mpg123_delete(decoder);
    if (state.error_occurred()) break;
    state.ResumeTiming();
  }
  countRealtime(state);
}

// Through the deterministic backend: load and play outside the timing, then
// the 250 pictures' worth of frame hooks that mix ten seconds. `mp3` is
// played when `module` is false.
void throughLayer(benchmark::State& state, bool module, const std::string& mp3 = {}) {
  PlatformOptions options;
  options.headless = true;
  options.framesPerSecond = kFps;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<SoundSystem> system = makeSoundSystem(options);
    system->init(kRate, 32);
    if (module) {
      system->playModule(system->loadModule(music().module));
    } else {
      int stream = system->openStream(mp3);
      // A stream that failed to open would leave silence to mix.
      if (stream == 0) {
        state.SkipWithError(("the MP3 did not open: " + system->lastLoadProblem()).c_str());
        system->close();
        break;
      }
      system->playStream(stream);
    }
    state.ResumeTiming();
    for (int frame = 0; frame < kSeconds * kFps; ++frame) system->framePresented();
    state.PauseTiming();
    system->close();
    state.ResumeTiming();
  }
  countRealtime(state);
}

void BM_ModuleThroughLayer(benchmark::State& state) { throughLayer(state, true); }
void BM_Mp3ThroughLayer(benchmark::State& state) { throughLayer(state, false, music().mp3); }
void BM_Mp3ResampledThroughLayer(benchmark::State& state) { throughLayer(state, false, music().resampledMp3); }
}  // namespace

// With --benchmark_repetitions, "min" is the figure least disturbed by other
// work on the machine.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }
BENCHMARK(BM_ModuleDirect)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ModuleThroughLayer)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Mp3Direct)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Mp3ThroughLayer)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Mp3ResampledDirect)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Mp3ResampledThroughLayer)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
