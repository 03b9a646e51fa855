// The benchmarks' entry point: Google Benchmark's own, after the process-wide
// settings, and with the processor and the pixel paths written into the
// report's context so that two reports can be compared.
//   DEMOPLAYER_BENCH_AVX2_ONLY=1   the Fast path runs as on a processor without
//                                  AVX-512 (what AVX2-only machines run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "layers/pixels/PixelPath.h"

namespace {

// The model name as /proc/cpuinfo gives it, with the family and model numbers
// (a virtual machine's name may say no more than the vendor's brand).
std::string processorModelName() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, name = "unknown", family, model;
  auto valueOf = [](const std::string& entry) {
    const size_t colon = entry.find(':');
    const size_t start = colon == std::string::npos ? colon : entry.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : entry.substr(start);
  };
  while (std::getline(cpuinfo, line) && !line.empty()) {
    if (line.rfind("model name", 0) == 0) name = valueOf(line);
    else if (line.rfind("cpu family", 0) == 0) family = valueOf(line);
    else if (line.rfind("model", 0) == 0 && line.find_first_of(" \t") == 5) model = valueOf(line);
  }
  if (!family.empty() && !model.empty()) name += " (family " + family + ", model " + model + ")";
  return name;
}

bool avx2OnlyAsked() {
  const char* value = std::getenv("DEMOPLAYER_BENCH_AVX2_ONLY");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// Which AVX-512 paths the Fast path runs, and why not the others.
std::string avx512PathsReport() {
  if (avx512PixelPath()) return "ran";
  if (processorHasAvx512(pixelpath::Avx512Use::Blends) && !avx512BlendPixelPath())
    return "not run (DEMOPLAYER_BENCH_AVX2_ONLY)";
  if (avx512BlendPixelPath()) return "the alpha blends ran; the others not run (" + missingAvx512Text() + ")";
  return "not run (" + missingAvx512Text() + ")";
}

}  // namespace

int main(int argc, char** argv) {
  if (avx2OnlyAsked()) limitFastPathsToAvx2();
  setPixelPath(PixelPath::Fast);
  benchmark::AddCustomContext("processor", processorModelName());
  benchmark::AddCustomContext("avx512_paths", avx512PathsReport());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
