// The script examples of the reference in docs/ run as written, so none can
// rot. Every fenced block of a docs/*.md file whose info string is `demo` (a
// whole main.txt), `demo-error` (a main.txt whose first line is
// "# error: TEXT") or `demo-file NAME` (a file written beside every later
// demo block of the same file) runs as the reference tells a demo maker to
// run it: each demo block runs headless for 10 frames at 25 frames a second in a
// fresh copy of the sample demo, its main.txt replaced by the block. A demo
// block must end with exit status 0 and no "exception" in the log, and one
// whose first line is "# log: TEXT" with TEXT in the log; a demo-error block
// with exit status 1 and TEXT on standard error. One test
// per Markdown file, so that ctest spreads the files over its jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/SampleTimeline.h"
#include "support/TestSupport.h"

namespace {
const std::filesystem::path kDocsDir = DEMOPLAYER_SOURCE_DIR "/docs";

struct ExampleBlock {
  std::string kind;  // "demo", "demo-error" or "demo-file NAME"
  std::string body;  // its lines, each with its line break
  int line = 0;      // of the opening fence, from 1
};

// A closing fence: three backquotes, then blanks only.
bool closesBlock(const std::string& line) {
  return line.rfind("```", 0) == 0 && std::all_of(line.begin() + 3, line.end(), [](unsigned char c) {
           return std::isspace(c) != 0;
         });
}

bool opensExample(const std::string& line, std::string& kind) {
  if (line == "```demo" || line == "```demo-error" ||
      (line.rfind("```demo-file ", 0) == 0 && line.size() > std::string("```demo-file ").size())) {
    kind = line.substr(3);
    return true;
  }
  return false;
}

// The example blocks of a Markdown text, in their order. A block left open
// at the end of the text is no block.
std::vector<ExampleBlock> exampleBlocks(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<ExampleBlock> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    ExampleBlock block;
    if (!opensExample(lines[i], block.kind)) continue;
    block.line = static_cast<int>(i) + 1;
    size_t end = i + 1;
    while (end < lines.size() && !closesBlock(lines[end])) block.body += lines[end++] + "\n";
    if (end == lines.size()) break;
    blocks.push_back(block);
    i = end;
  }
  return blocks;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

std::vector<std::string> docsFiles() {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(kDocsDir, missing))
    if (entry.path().extension() == ".md") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What is wrong with the run of one block, or "" when it did what it should.
std::string runBlock(const ExampleBlock& block, const std::map<std::string, std::string>& files) {
  ScratchFolder scratch("reference-example");
  const std::string folder = (scratch.path() / "demo").string();
  copySampleInto(folder);
  for (const auto& [name, content] : files) writeFile(folder + "/" + name, content);
  writeFile(folder + "/main.txt", block.body);
  // Headless, on the virtual clock, with Escape at frame 10, and no audio
  // driver chosen: the settings the examples are checked with while writing.
  RunResult run = waitForDemoplayer(
      startDemoplayer(folder, {"DEMOPLAYER_FPS=25", "DEMOPLAYER_FRAMES=10", "SDL_AUDIODRIVER"}), 60);
  std::ifstream logFile(folder + "/logfile.txt", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  std::string wanted;
  bool ok = false;
  // The text after `marker` on the block's first line, "" when it has none.
  const std::string first = block.body.substr(0, block.body.find('\n'));
  auto markedText = [&first](const std::string& marker) {
    return first.rfind(marker, 0) == 0 ? first.substr(marker.size()) : "";
  };
  if (block.kind == "demo") {
    const std::string logged = markedText("# log: ");
    ok = run.exitStatus == 0 && log.find("exception") == std::string::npos && log.find(logged) != std::string::npos;
    wanted = logged.empty() ? "exit 0" : "exit 0 with '" + logged + "' in the log";
  } else {
    const std::string marker = "# error: ";
    const bool marked = first.rfind(marker, 0) == 0;
    const std::string expected = markedText(marker);
    ok = run.exitStatus == 1 && marked && run.standardError.find(expected) != std::string::npos;
    wanted = marked ? "exit 1 with '" + expected + "'" : "a first line \"# error: TEXT\"";
  }
  if (ok) return "";
  return block.kind + " block: wanted " + wanted + ", got exit " + std::to_string(run.exitStatus) +
         "\n  stderr: " + trimmed(run.standardError);
}

class ReferenceExamplesTest : public ::testing::TestWithParam<std::string> {};

std::string testNameOf(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = std::filesystem::path(info.param).stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}
}  // namespace

TEST(ReferenceExamples, BlocksAreFoundByTheirInfoStrings) {
  const std::string text =
      "intro\n"
      "```demo\ncreate A a { }\nend\n```\n"
      "```text\nnot run\n```\n"
      "```demo-file part.txt\nwait 1\n```  \n"
      "```demo-error\n# error: oops\nbogus\n```\n"
      "```demos\nnot an example\n```\n"
      "```demo\nnever closed\n";
  const std::vector<ExampleBlock> blocks = exampleBlocks(text);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].kind, "demo");
  EXPECT_EQ(blocks[0].body, "create A a { }\nend\n");
  EXPECT_EQ(blocks[0].line, 2);
  EXPECT_EQ(blocks[1].kind, "demo-file part.txt");
  EXPECT_EQ(blocks[1].body, "wait 1\n");
  EXPECT_EQ(blocks[1].line, 9);
  EXPECT_EQ(blocks[2].kind, "demo-error");
  EXPECT_EQ(blocks[2].line, 12);
}

TEST(ReferenceExamples, TheReferenceIsThere) { EXPECT_TRUE(std::filesystem::exists(kDocsDir / "README.md")); }

TEST_P(ReferenceExamplesTest, EveryExampleRunsAsWritten) {
  const std::string file = GetParam();
  const std::string text = readFile((kDocsDir / file).string());
  std::map<std::string, std::string> files;
  for (const ExampleBlock& block : exampleBlocks(text)) {
    if (block.kind.rfind("demo-file ", 0) == 0) {
      files[trimmed(block.kind.substr(std::string("demo-file ").size()))] = block.body;
      continue;
    }
    const std::string failure = runBlock(block, files);
    if (!failure.empty()) ADD_FAILURE() << "docs/" << file << ":" << block.line << ": " << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, ReferenceExamplesTest, ::testing::ValuesIn(docsFiles()), testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReferenceExamplesTest);
