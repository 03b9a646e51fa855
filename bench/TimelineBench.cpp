// One timeline step over 128 live play entries, each an effect that reads a
// float and a Vector3 mover parameter: the per-frame cost of the timeline.
#include "bench/BenchRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/CommandInterpreter.h"
#include "core/EffectAllocator.h"
#include "core/MoverParameter.h"
#include "core/Repository.h"
#include "app/ResourceFamilies.h"

namespace {
// A script is written into a fresh temporary folder, which becomes the current directory, and an
// interpreter built from it is stepped with a slowly growing time. All the script's effects name
// the same two movers, so the measured work is the interpreter's own plus those reads. The
// repository is emptied before registration and again once the interpreter is gone; then the old
// directory returns and the folder is deleted.
class ReadingEffect final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "reads two movers";
  ReadingEffect()
      : zoom(declare("zoom", std::make_unique<MoverParameter<float>>(1.0f))),
        colour(declare("colour", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 0.0f))) {}
  void execute(float value) override {
    Vector3 c = colour.get(value);
    // The sum is handed to DoNotOptimize so the compiler cannot drop the reads.
    benchmark::DoNotOptimize(zoom.get(value) + c.x + c.y + c.z);
  }
  MoverParameter<float>& zoom;
  MoverParameter<Vector3>& colour;
};

void BM_TimelineStep128Entries(benchmark::State& state) {
  // mkdtemp overwrites the six X characters in place, so the string must be writable and holds the
  // real folder name afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "timeline-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  {
    repository().resetForTests();
    registerAllResources();
    repository().registerResource("ReadingEffect",
                                  std::make_unique<TableAllocator>(effectType<ReadingEffect>("ReadingEffect")));
    std::ofstream script("main.txt");
    script << "create Float zoom = linear [ 0 , 10 , 0.01 ]\n"
              "create Vector3 colour = sinus [ ( 128 , 128 , 128 ) , ( 100 , 50 , 25 ) , 3 ]\n";
    for (int i = 0; i < CommandInterpreter::kMaxEntries; ++i)
      script << "create ReadingEffect fx" << i << " { zoom = zoom colour = colour }\n"
             << "play fx" << i << " 0 1e9 0 1 " << (i % 7) << "\n";
    script << "wait 1e9\n";
  }
  {
    CommandInterpreter timeline("main.txt");
    float t = 0.0f;
    // The step at time 0 runs before the loop, so work done only once is not timed.
    timeline.step(t);
    for (auto _ : state) {
      t += 0.001f;
      timeline.step(t);
    }
    state.counters["entries"] = timeline.activeCount();
  }
  repository().resetForTests();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TimelineStep128Entries);
}  // namespace
