// The reference in docs/ names everything a script or config.txt may say, so
// it cannot drift from the code: every registered script type has a heading
// line "### TypeName" in some docs/*.md file, and every command keyword,
// mover kind, keytrack interpolation and clip mode, config.txt key and flag
// word and material style appears there as a code span of its own
// (`waitframe`). The lists come from the tables the
// player itself reads them from. The index, docs/README.md, links every file
// of docs/, and every file it links exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "animation/Keytrack.h"
#include "animation/MoverFactory.h"
#include "animation/MoverKindValues.h"
#include "app/ResourceFamilies.h"
#include "core/CommandInterpreter.h"
#include "core/Config.h"
#include "engine3d/objects/Material.h"
#include "support/TestSupport.h"

namespace {
const std::filesystem::path kDocsDir = DEMOPLAYER_SOURCE_DIR "/docs";

struct DocsText {
  std::set<std::string> headings;  // the words of every "### Word" line
  std::string all;                 // every file, one after the other
};

DocsText readDocs() {
  DocsText docs;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(kDocsDir, missing)) {
    if (entry.path().extension() != ".md") continue;
    const std::string text = readFile(entry.path().string());
    docs.all += text + "\n";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("### ", 0) == 0) docs.headings.insert(line.substr(4));
  }
  return docs;
}

// The words of `words` that docs/ never writes as a code span of their own.
template <class Words>
std::string notInBackticks(const DocsText& docs, const Words& words) {
  std::string missing;
  for (const auto& word : words)
    if (docs.all.find("`" + std::string(word) + "`") == std::string::npos) missing += " " + std::string(word);
  return missing;
}

template <class Rows, class Field>
std::vector<std::string> column(const Rows& rows, Field field) {
  std::vector<std::string> words;
  for (const auto& row : rows) words.emplace_back(row.*field);
  return words;
}
}  // namespace

TEST(ReferenceCoverage, EveryScriptTypeHasItsHeading) {
  const DocsText docs = readDocs();
  std::string missing;
  forEachResourceTypeInOrder(resourceFamilies(), [&](const ResourceTypeEntry& entry) {
    if (!docs.headings.count(std::string(entry.keyword))) missing += " " + std::string(entry.keyword);
  });
  EXPECT_EQ(missing, "") << "script types without a \"### TypeName\" heading in docs/";
}

TEST(ReferenceCoverage, EveryCommandAndMoverKindIsNamed) {
  const DocsText docs = readDocs();
  EXPECT_EQ(notInBackticks(docs, column(commandKeywords(), &CommandKeyword::keyword)), "")
      << "commands not named in backticks in docs/";
  EXPECT_EQ(notInBackticks(docs, column(moverKinds<float>(), &MoverKindRow<float>::keyword)), "")
      << "mover kinds not named in backticks in docs/";
  EXPECT_EQ(notInBackticks(docs, column(interpolationWords(), &InterpolationWord::word)), "")
      << "keytrack interpolations not named in backticks in docs/";
  EXPECT_EQ(notInBackticks(docs, column(clipModeWords(), &ClipModeWord::word)), "")
      << "clip modes not named in backticks in docs/";
}

TEST(ReferenceCoverage, EveryConfigurationWordIsNamed) {
  const DocsText docs = readDocs();
  EXPECT_EQ(notInBackticks(docs, column(configKeys(), &ConfigKey::name)), "")
      << "config.txt keys not named in backticks in docs/";
  EXPECT_EQ(notInBackticks(docs, column(configFlags(), &ConfigFlag::word)), "")
      << "config.txt flag words not named in backticks in docs/";
}

TEST(ReferenceCoverage, EveryMaterialStyleIsNamed) {
  const DocsText docs = readDocs();
  EXPECT_EQ(notInBackticks(docs, column(kMaterialStyleKeywords, &MaterialStyleKeyword::keyword)), "")
      << "material styles not named in backticks in docs/";
}

TEST(ReferenceCoverage, TheIndexLinksEveryFileAndOnlyFilesThatExist) {
  const std::string index = readFile((kDocsDir / "README.md").string());
  std::set<std::string> linked;
  const std::regex link(R"(\]\(([A-Za-z0-9_.-]+\.md)(#[^)]*)?\))");
  for (std::sregex_iterator at(index.begin(), index.end(), link), end; at != end; ++at) linked.insert((*at)[1]);
  std::string unlinked, missing;
  std::error_code noFolder;
  for (const auto& entry : std::filesystem::directory_iterator(kDocsDir, noFolder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".md" && name != "README.md" && !linked.count(name)) unlinked += " " + name;
  }
  for (const std::string& name : linked)
    if (!std::filesystem::exists(kDocsDir / name)) missing += " " + name;
  EXPECT_EQ(unlinked, "") << "docs/ files docs/README.md does not link";
  EXPECT_EQ(missing, "") << "files docs/README.md links that are not in docs/";
}
