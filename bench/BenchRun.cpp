#include "bench/BenchRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <iterator>
#include <string>
#include <system_error>

#include "app/Player.h"
#include "core/Error.h"
#include "layers/pixels/PixelPath.h"
#include "platform/StopSignals.h"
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

namespace {
// A run stopped by SIGINT, SIGTERM or SIGHUP removes its scratch folder too:
// the handler runs "rm -rf -- <folder>" (fork, exec and wait are safe in a
// handler, the library's removal is not), then ends the process as the
// signal would have. Only the process that made the folder removes it, not
// a measuring child.
struct RunScratchFolder {
  ScratchFolder folder{"demoplayer-bench"};
  std::string path = folder.path().string();
  RunScratchFolder();
};

pid_t scratchOwner = 0;
char* removeScratchCommand[5] = {};

void removeScratchAndEnd(int signal) {
  if (getpid() == scratchOwner) {
    const pid_t child = fork();
    if (child == 0) {
      execv("/bin/rm", removeScratchCommand);
      _exit(127);
    }
    if (child > 0) waitpid(child, nullptr, 0);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

RunScratchFolder::RunScratchFolder() {
  static char rm[] = "rm", force[] = "-rf", end[] = "--";
  char* command[] = {rm, force, end, path.data(), nullptr};
  std::copy(std::begin(command), std::end(command), removeScratchCommand);
  scratchOwner = getpid();
  // Signals the run ignores or handles itself keep their way.
  for (const int signal : kStopSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      std::signal(signal, removeScratchAndEnd);
  }
}
}  // namespace

const std::filesystem::path& benchScratchFolder() {
  static const RunScratchFolder scratch;
  return scratch.folder.path();
}
