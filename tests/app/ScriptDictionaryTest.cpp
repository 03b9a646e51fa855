// fuzz_script's committed dictionary is the one the registry gives: every
// registered type keyword, parameter name, mover kind and style is in it, so
// a new type or parameter needs tests/fuzz/make-text-corpus.sh run again.
#include <gtest/gtest.h>

#include <set>

#include "fuzz/ScriptWords.h"
#include "support/TestSupport.h"

namespace {
std::set<std::string> committedLines() {
  const std::vector<std::string> lines = readLines(std::string(DEMOPLAYER_SOURCE_DIR) + "/tests/fuzz/script.dict");
  return {lines.begin(), lines.end()};
}
}  // namespace

TEST(ScriptDictionary, NamesEveryRegisteredType) {
  const std::set<std::string> lines = committedLines();
  for (const std::string& keyword : registeredTypeKeywords())
    EXPECT_TRUE(lines.count('"' + keyword + '"')) << keyword << " is missing from tests/fuzz/script.dict";
}

TEST(ScriptDictionary, IsTheDictionaryTheRegistryGives) {
  EXPECT_EQ(readFile(std::string(DEMOPLAYER_SOURCE_DIR) + "/tests/fuzz/script.dict"), scriptDictionary());
}
