#pragma once
// The text fuzzers write their inputs as files: they work in a fresh folder
// under the system's temporary folder (TMPDIR), which holds the sample demo's
// media (pictures, mesh, music) and the tools demo's scene, so that scripts
// naming them load real files, and which goes when the process ends.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/ScratchFolder.h"

// Copies every file of demos/sample except its scripts, and demos/tools/scene.ase,
// into the current folder.
inline void copySampleMedia(const std::string& sourceDir) {
  constexpr auto kReplace = std::filesystem::copy_options::overwrite_existing;
  for (const auto& entry : std::filesystem::directory_iterator(sourceDir + "/demos/sample"))
    if (entry.is_regular_file() && entry.path().extension() != ".txt")
      std::filesystem::copy_file(entry.path(), entry.path().filename(), kReplace);
  std::filesystem::copy_file(sourceDir + "/demos/tools/scene.ase", "scene.ase", kReplace);
}

// The folder is removed with everything in it when the process ends by
// exit() (libFuzzer's end of a run or of a merge). A crash, a timeout or
// running out of memory ends it by _Exit: the folder then stays as it was,
// at the path the "working in" line gives.
inline void enterFuzzScratchFolder(const std::string& sourceDir) {
  try {
    static const ScratchFolder folder("demoplayer-fuzz");
    if (chdir(folder.path().c_str()) != 0)
      throw std::system_error(errno, std::generic_category(), "chdir " + folder.path().string());
    copySampleMedia(sourceDir);
    std::fprintf(stderr, "working in %s\n", folder.path().c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "demoplayer fuzz scratch folder: %s\n", failure.what());
    std::exit(1);
  }
}
