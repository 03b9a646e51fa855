#pragma once
// The text fuzzers write their inputs as files: they work in a fresh folder
// under the system's temporary folder, which holds the sample demo's pictures
// so that scripts naming them load real images.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline void enterFuzzScratchFolder(const std::string& sourceDir) {
  std::string folder = (std::filesystem::temp_directory_path() / "demoplayer-fuzz-XXXXXX").string();
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
    std::perror("demoplayer fuzz scratch folder");
    std::exit(1);
  }
  for (const char* picture : {"police.pcx", "ball.pcx"})
    std::filesystem::copy_file(sourceDir + "/demos/sample/" + picture, picture);
  std::fprintf(stderr, "working in %s\n", folder.c_str());
}
