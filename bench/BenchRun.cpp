#include "bench/BenchRun.h"

#include <exception>
#include <system_error>

#include "app/Player.h"
#include "core/Error.h"
#include "layers/pixels/PixelPath.h"
#include "support/ScratchFolder.h"

namespace {
// The working folder the benchmarks started in, taken before the first row.
const std::filesystem::path& startFolder() {
  static const std::filesystem::path folder = std::filesystem::current_path();
  return folder;
}
const bool kStartFolderTaken = (startFolder(), true);
}  // namespace

namespace benchrun {

void runRow(benchmark::State& state, const std::function<void(benchmark::State&)>& body) {
  // A row that failed half-way may have left another folder current.
  std::error_code ignored;
  std::filesystem::current_path(startFolder(), ignored);
  resetPlayerForTests();
  setPixelPath(PixelPath::Fast);
  try {
    body(state);
  } catch (const error& failure) {
    state.SkipWithError(failure.message.c_str());
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
  }
}

}  // namespace benchrun

const std::filesystem::path& benchScratchFolder() {
  static const ScratchFolder folder("demoplayer-bench");
  return folder.path();
}
