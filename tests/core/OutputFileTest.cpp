/*
 * Checks which files openOutputFile agrees to write, and what is left on disk afterwards. Each
 * test builds a scratch folder with real files, links or mode bits, writes the word "new" through
 * writeNew(), then reads back contents and attributes. Names are relative, so the change of
 * directory into the demo folder must come before the writes.
 */
#include "core/OutputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/Error.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

// Writes "new" to `name`; the error text, "" when written, "(not opened)" for nullptr.
std::string writeNew(const std::string& name, OutputMode mode) {
  try {
    // The stream is destroyed at the end of the try block, so its buffer is flushed and the file
    // closed before a caller reads the file back.
    std::unique_ptr<std::ostream> out = openOutputFile(name, mode, "logstream");
    if (!out) return "(not opened)";
    *out << "new";
  } catch (const error& e) {
    return e.message;
  }
  return "";
}
}  // namespace

TEST(OutputFile, WritesPlainFilesAndNeverThroughALink) {
  // The demo folder is "demo"; "victim.txt" beside it must never change.
  ScopedDemoDir scratch;
  fs::create_directory("demo");
  writeFile("victim.txt", "keep");
  ASSERT_EQ(chdir("demo"), 0);
  writeFile("old.txt", "old");
  writeFile("log.txt", "old");
  fs::create_symlink("../victim.txt", "link.txt");
  // The target does not exist: an open that followed this link would create it, which the last
  // check would notice.
  fs::create_symlink("../nothere.txt", "dangling.txt");
  fs::create_directory("folder");
  // Opening a FIFO for writing normally blocks until a reader comes, so a missing refusal could
  // hang the test instead of failing it.
  ASSERT_EQ(mkfifo("fifo.txt", 0600), 0);
  struct Case {
    const char* name;
    OutputMode mode;
    std::string message;
    std::string content;  // afterwards
  } cases[] = {
      {"fresh.txt", OutputMode::kTruncate, "", "new"},
      {"old.txt", OutputMode::kTruncate, "", "new"},
      {"log.txt", OutputMode::kAppend, "", "oldnew"},
      {"link.txt", OutputMode::kTruncate, "logstream: will not write through a symbolic link : link.txt", "keep"},
      {"link.txt", OutputMode::kAppend, "logstream: will not write through a symbolic link : link.txt", "keep"},
      {"dangling.txt", OutputMode::kAppend, "logstream: will not write through a symbolic link : dangling.txt", ""},
      {"fifo.txt", OutputMode::kTruncate, "logstream: not a regular file, will not write : fifo.txt", ""},
      {"folder", OutputMode::kAppend, "(not opened)", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writeNew(c.name, c.mode), c.message) << c.name;
    // Empty content means there is nothing to read back: the names are a FIFO, a folder and a link
    // without target.
    if (!c.content.empty()) {
      EXPECT_EQ(readFile(c.name), c.content) << c.name;
    }
  }
  EXPECT_EQ(readFile("../victim.txt"), "keep");
  EXPECT_FALSE(fs::exists("../nothere.txt"));
}

TEST(OutputFile, AFileWithOtherHardLinksIsReplacedNotWrittenThrough) {
  // "outside.txt" beside the demo folder is a second name of the file; the
  // player's file becomes a fresh one and the outside name keeps its bytes.
  for (const OutputMode mode : {OutputMode::kTruncate, OutputMode::kAppend}) {
    // A new folder for each mode, so the second round starts again with two names for one file.
    ScopedDemoDir scratch;
    fs::create_directory("demo");
    writeFile("outside.txt", "keep\n\x01");
    fs::create_hard_link("outside.txt", "demo/log.txt");
    // Both names share one inode, so this sets mode 0640 for log.txt too.
    fs::permissions("outside.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(chdir("demo"), 0);
    EXPECT_EQ(writeNew("log.txt", mode), "");
    // Holds for append as well: the earlier bytes are not carried into the fresh file.
    EXPECT_EQ(readFile("log.txt"), "new");
    EXPECT_EQ(readFile("../outside.txt"), "keep\n\x01");
    EXPECT_EQ(fs::hard_link_count("log.txt"), 1u);
    // The replacement takes over the 0640 of the file it replaces.
    EXPECT_EQ(fs::status("log.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
}

TEST(OutputFile, SetIdAndStickyBitsAreDropped) {
  ScopedDemoDir scratch;
  for (const OutputMode mode : {OutputMode::kTruncate, OutputMode::kAppend}) {
    writeFile("old.txt", "old");
    // 07755 is set-user-id, set-group-id and sticky (07000) on top of 0755. It is set after the
    // write because writing to a file can itself clear the set-id bits.
    ASSERT_EQ(chmod("old.txt", 07755), 0);
    EXPECT_EQ(writeNew("old.txt", mode), "");
    struct stat status {};
    ASSERT_EQ(stat("old.txt", &status), 0);
    // The mask removes the file type, which st_mode also holds, but keeps the three special bits
    // so that a leftover one would show.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
  }
}
