#pragma once
// The text fuzzers write their inputs as files: they work in a fresh folder
// under the system's temporary folder, which holds the sample demo's media
// (pictures, mesh, music) and the tools demo's scene, so that scripts naming
// them load real files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Copies every file of demos/sample except its scripts, and demos/tools/scene.ase,
// into the current folder.
inline void copySampleMedia(const std::string& sourceDir) {
  constexpr auto kReplace = std::filesystem::copy_options::overwrite_existing;
  for (const auto& entry : std::filesystem::directory_iterator(sourceDir + "/demos/sample"))
    if (entry.is_regular_file() && entry.path().extension() != ".txt")
      std::filesystem::copy_file(entry.path(), entry.path().filename(), kReplace);
  std::filesystem::copy_file(sourceDir + "/demos/tools/scene.ase", "scene.ase", kReplace);
}

inline void enterFuzzScratchFolder(const std::string& sourceDir) {
  std::string folder = (std::filesystem::temp_directory_path() / "demoplayer-fuzz-XXXXXX").string();
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
    std::perror("demoplayer fuzz scratch folder");
    std::exit(1);
  }
  copySampleMedia(sourceDir);
  std::fprintf(stderr, "working in %s\n", folder.c_str());
}
