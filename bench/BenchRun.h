#pragma once
// What every benchmark row shares, included by the row files in place of
// <benchmark/benchmark.h>:
// - each run of a row's body starts from the process-wide state of a fresh
//   run (registered types and resources, pools, the files read so far, the
//   log; what the tests reset between cases), in the folder the benchmarks
//   started in, on the fast pixel paths;
// - a body that throws the player's `error` (or any standard exception)
//   skips its row with the message (SkipWithError), and the run goes on to
//   the next row.
// BENCHMARK(...) below registers its function so, under the name and with
// the settings it always had; registerRow does the same for rows named at
// run time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace benchrun {

// Runs `body` on `state` as described above.
void runRow(benchmark::State& state, const std::function<void(benchmark::State&)>& body);

class Row final : public benchmark::internal::Benchmark {
 public:
  Row(const std::string& name, std::function<void(benchmark::State&)> body)
      : Benchmark(name.c_str()), body_(std::move(body)) {}
  void Run(benchmark::State& state) override { runRow(state, body_); }

 private:
  std::function<void(benchmark::State&)> body_;
};

// The row `name` running body(state, args...).
template <class Body, class... Args>
benchmark::internal::Benchmark* registerRow(const std::string& name, Body body, Args... args) {
  return benchmark::internal::RegisterBenchmarkInternal(
      new Row(name, [body, args...](benchmark::State& state) { body(state, args...); }));
}

}  // namespace benchrun

// This run's own scratch folder, made under the system's temporary folder
// (TMPDIR) on first use and removed with everything in it when the run ends.
const std::filesystem::path& benchScratchFolder();

#undef BENCHMARK
#define BENCHMARK(...) BENCHMARK_PRIVATE_DECLARE(_benchmark_) = ::benchrun::registerRow(#__VA_ARGS__, __VA_ARGS__)
