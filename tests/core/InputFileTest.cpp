#include "core/InputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/Error.h"
#include "core/OutputFile.h"
#include "support/TestSupport.h"

namespace {
const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

// Each case runs on disk and from an archive holding the same files, one
// stored and one deflated.
class InputFileBothModes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    InputFile::resetArchiveForTests();
    writeFile("stored.bin", kAlphabet);
    writeFile("deflated.bin", kAlphabet + kAlphabet);
    if (GetParam()) {
      writeZip("data.zip", {{"STORED.BIN", kAlphabet, false}, {"deflated.bin", kAlphabet + kAlphabet, true}});
      InputFile::setArchive("data.zip");
    }
  }
  void TearDown() override { InputFile::resetArchiveForTests(); }
  ScopedDemoDir dir_;
};

std::string readChars(InputFile& file, size_t count) {
  std::string out(count, '\0');
  file.read(out.data(), 1, count);
  return out;
}
}  // namespace

TEST_P(InputFileBothModes, ReadsWholeItemsUpToTheEnd) {
  for (const char* name : {"stored.bin", "deflated.bin"}) {
    InputFile file;
    file.open(name);
    uint64_t size = file.size();
    EXPECT_EQ(size, std::string(name) == "stored.bin" ? 36u : 72u);
    file.seek(static_cast<long>(size) - 2, 0);
    char four[4];
    EXPECT_TRUE(file.read(four, 1, 4)) << name;  // two whole 1-byte items
    file.seek(-2, 2);
    EXPECT_FALSE(file.read(four, 4, 1)) << name;  // no whole 4-byte item
    file.close();
  }
}

TEST_P(InputFileBothModes, SeeksBothWays) {
  InputFile file;
  file.open("deflated.bin");
  EXPECT_EQ(readChars(file, 5), "abcde");
  file.seek(0, 1);  // to the current position: nothing happens
  EXPECT_EQ(readChars(file, 3), "fgh");
  file.seek(2, 0);  // backwards
  EXPECT_EQ(readChars(file, 5), "cdefg");
  file.seek(40, 1);  // forwards
  EXPECT_EQ(readChars(file, 3), "lmn");
  file.seek(-4, 2);  // from the end
  EXPECT_EQ(readChars(file, 4), "6789");
  file.seek(-10, 1);
  EXPECT_EQ(readChars(file, 2), "01");
}

TEST_P(InputFileBothModes, MissingFileMessages) {
  InputFile file;
  try {
    file.open("missing.txt");
    FAIL() << "no error";
  } catch (const error& e) {
    EXPECT_EQ(e.message, GetParam() ? "Could not locate file missing.txt in archive data.zip"
                                    : "Could not open file missing.txt on disk");
  }
}

INSTANTIATE_TEST_SUITE_P(DiskAndArchive, InputFileBothModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Archive" : "Disk"; });

TEST(InputFileArchive, FindsNamesWhateverTheirCaseAndOnlyInTheArchive) {
  ScopedDemoDir dir;
  writeZip("data.zip", {{"MAIN.TXT", "end", true}});
  writeFile("ondisk.txt", "x");
  InputFile::setArchive("data.zip");
  InputFile file;
  file.open("main.txt");
  EXPECT_EQ(readChars(file, 3), "end");
  file.close();
  EXPECT_THROW(file.open("ondisk.txt"), error);
  InputFile::resetArchiveForTests();
}

TEST(InputFileArchive, MissingArchiveAndSlotLimit) {
  ScopedDemoDir dir;
  InputFile::setArchive("nothere.zip");
  InputFile file;
  try {
    file.open("main.txt");
    FAIL() << "no error";
  } catch (const error& e) {
    EXPECT_EQ(e.message, "Could not open file main.txt in archive nothere.zip");
  }

  writeZip("data.zip", {{"a.txt", "a", true}});
  InputFile::setArchive("data.zip");
  std::vector<std::unique_ptr<InputFile>> open;
  for (int i = 0; i < InputFile::kArchiveSlots; ++i) {
    open.push_back(std::make_unique<InputFile>());
    open.back()->open("a.txt");
  }
  InputFile extra;
  EXPECT_THROW(extra.open("a.txt"), error);
  open.back()->close();
  EXPECT_NO_THROW(extra.open("a.txt"));  // a closed file frees its slot
  InputFile::resetArchiveForTests();
}

TEST(InputFileDisk, WholeFileReadsAreCapped) {
  ScopedDemoDir dir;
  writeFile("big.pcx", "");
  // A sparse file: it takes no disk space and is refused before a byte is read.
  std::filesystem::resize_file("big.pcx", InputFile::kMaxWholeFileBytes + 1);
  InputFile file;
  file.open("big.pcx");
  try {
    file.readRest();
    FAIL() << "no error";
  } catch (const error& e) {
    EXPECT_EQ(e.message, "InputFile: file too large to read whole (at most 268435456 bytes) : big.pcx");
  }
  std::filesystem::resize_file("big.pcx", InputFile::kMaxWholeFileBytes);
  file.open("big.pcx");
  file.seek(-3, 2);
  EXPECT_EQ(file.readRest().size(), 3u);
}

TEST(InputFileDisk, ANewFileOnTheInodeOfADeletedReadFileWasNotRead) {
  // A read file, deleted, leaves its inode to a later new file: that file was
  // never read, and a tool's output may replace it.
  ScopedDemoDir dir;
  writeFile("read.txt", "read");
  InputFile file;
  file.open("read.txt");
  file.close();
  EXPECT_EQ(errorOf([] { ReplacingOutputFile("read.txt", "Tool"); }),
            "Tool: will not overwrite a file this run has read : read.txt");
  struct stat read {};
  ASSERT_EQ(stat("read.txt", &read), 0);
  std::filesystem::remove("read.txt");
  std::string reused;
  for (int n = 0; n < 64 && reused.empty(); ++n) {
    const std::string name = "new" + std::to_string(n) + ".txt";
    writeFile(name, "new");
    struct stat made {};
    ASSERT_EQ(stat(name.c_str(), &made), 0);
    if (made.st_dev == read.st_dev && made.st_ino == read.st_ino) reused = name;
  }
  if (reused.empty()) GTEST_SKIP() << "none of 64 new files got the deleted file's inode";
  ReplacingOutputFile out(reused, "Tool");
  ASSERT_NE(out.stream(), nullptr);
  *out.stream() << "written";
  EXPECT_TRUE(out.commit());
  EXPECT_EQ(readFile(reused), "written");
}

TEST(InputFileDisk, WithoutABirthTimeTheChangeTimeAndSizeTellFilesApart) {
  struct statx read {};
  read.stx_mask = STATX_BASIC_STATS | STATX_BTIME;
  read.stx_ino = 12;
  read.stx_btime = {100, 5, 0};
  read.stx_ctime = {200, 7, 0};
  read.stx_size = 40;
  struct Case {
    const char* what;
    bool birth;
    void (*change)(struct statx&);
    bool same;
  } cases[] = {
      {"the same file", true, [](struct statx&) {}, true},
      {"a file born later", true, [](struct statx& s) { s.stx_btime.tv_nsec = 6; }, false},
      {"the file, changed since", true, [](struct statx& s) { s.stx_ctime.tv_sec = 300, s.stx_size = 50; }, true},
      {"another inode", true, [](struct statx& s) { s.stx_ino = 13; }, false},
      {"the same file, no birth time", false, [](struct statx&) {}, true},
      {"a later change, no birth time", false, [](struct statx& s) { s.stx_ctime.tv_nsec = 8; }, false},
      {"another size, no birth time", false, [](struct statx& s) { s.stx_size = 41; }, false},
      {"another birth time, none reported", false, [](struct statx& s) { s.stx_btime.tv_sec = 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct statx first = read;
    if (!c.birth) first.stx_mask &= ~STATX_BTIME;
    struct statx second = first;
    c.change(second);
    EXPECT_EQ(FileIdentity::of(first) == FileIdentity::of(second), c.same);
  }
}
