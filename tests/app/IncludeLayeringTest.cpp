// The source folders form a stack: a file includes project headers only from
// its own folder and the folders below it, in the order the README's layout
// table gives. The 3D engine's stages are checked one by one; layers/ is
// checked as one folder against the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Bottom first.
const std::vector<std::string> kFolderOrder = {
    "platform",          "core",          "sound",         "animation",          "layers",
    "effects2d",         "engine3d/objects", "engine3d/meshfiles", "engine3d/raster",
    "engine3d/isosurfaces", "engine3d/scene", "engine3d/effects", "tools", "app",
};

// Index in kFolderOrder of the folder holding `path` (relative to the source
// root), or -1 when it lies in none of them.
int folderRank(const std::string& path) {
  int rank = -1;
  size_t longest = 0;
  for (size_t i = 0; i < kFolderOrder.size(); ++i) {
    const std::string& folder = kFolderOrder[i];
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/' && folder.size() > longest) {
      rank = static_cast<int>(i);
      longest = folder.size();
    }
  }
  return rank;
}

TEST(IncludeLayering, EveryIncludeReachesOnlyItsOwnFolderOrBelow) {
  const fs::path root = DEMOPLAYER_SOURCE_DIR;
  const std::regex includeLine(R"re(^\s*#\s*include\s+"([^"]+)")re");
  int filesRead = 0;
  for (size_t folderIndex = 0; folderIndex < kFolderOrder.size(); ++folderIndex) {
    for (const auto& entry : fs::recursive_directory_iterator(root / kFolderOrder[folderIndex])) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      const int fileRank = folderRank(file);
      if (fileRank != static_cast<int>(folderIndex)) continue;  // read under its own row
      ++filesRead;
      std::ifstream in(entry.path());
      std::string line;
      int lineNumber = 0;
      while (std::getline(in, line)) {
        ++lineNumber;
        std::smatch match;
        if (!std::regex_search(line, match, includeLine)) continue;
        const std::string included = match[1];
        const int includedRank = folderRank(included);
        EXPECT_NE(includedRank, -1) << file << ":" << lineNumber << " includes " << included
                                    << ", which lies in no source folder";
        EXPECT_LE(includedRank, fileRank) << file << ":" << lineNumber << " includes " << included
                                          << " from a folder above its own";
      }
    }
  }
  EXPECT_GT(filesRead, 100);
}

TEST(IncludeLayering, TheEngineHoldsOnlyStageFolders) {
  const fs::path engine = fs::path(DEMOPLAYER_SOURCE_DIR "/engine3d");
  for (const auto& entry : fs::directory_iterator(engine)) {
    EXPECT_TRUE(entry.is_directory()) << entry.path() << " lies directly in engine3d/";
    if (entry.is_directory()) {
      EXPECT_NE(folderRank("engine3d/" + entry.path().filename().string() + "/x"), -1)
          << entry.path() << " is not in the folder order";
    }
  }
}
}  // namespace
