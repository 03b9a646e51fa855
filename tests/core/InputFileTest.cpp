#include "core/InputFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Error.h"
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
