/*
 * Checks reading through InputFile from disk and from a ZIP archive, and the record of files
 * already read that stops an output from replacing them. Apart from one case on hand-filled statx
 * records, the cases write small files or archives, open one by name and compare the bytes or the
 * exact error message. The archive given to setArchive() is static state shared by InputFile
 * objects, so cases that set one reset it before they end. Odd archives come from patching a good
 * one's header bytes or from running zip and python3, and readFromArchive() turns success or
 * failure into one string.
 */
#include "core/InputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/Error.h"
#include "core/OutputFile.h"
#include "support/TestSupport.h"

namespace {
// 36 different characters, so a byte read tells the position it came from: index 11 is 'l', index
// 26 is '0'. Written twice it makes 72 bytes, where position 47 holds the same 'l' as position 11.
const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

// Each case runs on disk and from an archive holding the same files, one
// stored and one deflated.
class InputFileBothModes : public ::testing::TestWithParam<bool> {
 protected:
  // The reset comes first so that an archive left set by an earlier case cannot serve the disk
  // runs. The entry is called STORED.BIN while the cases open stored.bin, so the archive runs also
  // depend on the lookup that ignores case.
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
  // As a member it is built before SetUp() writes the files and destroyed only after TearDown()
  // has dropped the archive.
  ScopedDemoDir dir_;
};

// The result of read() is not looked at: after a short read the rest of the string stays '\0', so
// comparing it with the expected text fails anyway.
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
    // Leaves two bytes to read: position 34 of 36, or 70 of 72.
    file.seek(static_cast<long>(size) - 2, 0);
    char four[4];
    // True means that at least one whole item arrived, not that all four did, so a caller that
    // needs the full count cannot go by this result alone.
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
  // The position was 7 after "cdefg", so this lands on 47. That is index 47 - 36 = 11 of the
  // second alphabet, the 'l'.
  file.seek(40, 1);  // forwards
  EXPECT_EQ(readChars(file, 3), "lmn");
  // 72 - 4 = 68 is index 32 of the second alphabet, the '6'. The four bytes read end at 72, so the
  // seek of -10 below lands on 62, index 26, the '0'.
  file.seek(-4, 2);  // from the end
  EXPECT_EQ(readChars(file, 4), "6789");
  file.seek(-10, 1);
  EXPECT_EQ(readChars(file, 2), "01");
}

// The message names the place that was searched: with an archive set it gives the archive's name
// and says nothing of the disk.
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

// The lambda names the two runs Disk and Archive, where gtest would otherwise number them 0 and 1.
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
  // The file does exist on disk, so this throws only because a set archive is the one place
  // searched: there is no fallback to the disk.
  EXPECT_THROW(file.open("ondisk.txt"), error);
  InputFile::resetArchiveForTests();
}

// Slots are counted per open file, not per name: every object here opens the same entry and still
// takes a slot of its own.
TEST(InputFileArchive, SlotLimit) {
  ScopedDemoDir dir;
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

// The limit is 268435456 bytes (256 MiB). One byte more is refused by readRest(), not by open(),
// so a larger file can still be opened and read in pieces.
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
  // readRest() starts at the current position, so a file of exactly the limit gives 3 bytes here
  // and the case need not load 256 MiB.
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
  // Opening the file for reading is enough to protect it, even though no byte was read and it is
  // closed again. The refusal comes from the constructor, before anything could be written.
  EXPECT_EQ(errorOf([] { ReplacingOutputFile("read.txt", "Tool"); }),
            "Tool: will not overwrite a file this run has read : read.txt");
  // The device and inode numbers are taken before the file is removed, since afterwards there is
  // nothing left to ask.
  struct stat read {};
  ASSERT_EQ(stat("read.txt", &read), 0);
  std::filesystem::remove("read.txt");
  std::string reused;
  // The new files are kept, so each takes a different inode and the loop works through the free
  // ones until the old number turns up. Reuse is up to the file system, hence the skip below when
  // it does not happen in 64 tries.
  for (int n = 0; n < 64 && reused.empty(); ++n) {
    const std::string name = "new" + std::to_string(n) + ".txt";
    writeFile(name, "new");
    struct stat made {};
    ASSERT_EQ(stat(name.c_str(), &made), 0);
    if (made.st_dev == read.st_dev && made.st_ino == read.st_ino) reused = name;
  }
  if (reused.empty()) GTEST_SKIP() << "none of 64 new files got the deleted file's inode";
  // Device and inode now equal those of a file that was read. Were these two numbers the whole
  // identity, this constructor would throw as the one above did.
  ReplacingOutputFile out(reused, "Tool");
  ASSERT_NE(out.stream(), nullptr);
  *out.stream() << "written";
  EXPECT_TRUE(out.commit());
  EXPECT_EQ(readFile(reused), "written");
}

// With a birth time, a file is known by its inode and birth time, and later changes to its size or
// change time do not matter. Without one, the inode, change time and size must all agree, so a
// file changed since then counts as another.
TEST(InputFileDisk, WithoutABirthTimeTheChangeTimeAndSizeTellFilesApart) {
  // Filled by hand, so the outcome does not depend on whether the file system under the test
  // reports birth times.
  struct statx read {};
  read.stx_mask = STATX_BASIC_STATS | STATX_BTIME;
  read.stx_ino = 12;
  read.stx_btime = {100, 5, 0};
  read.stx_ctime = {200, 7, 0};
  read.stx_size = 40;
  struct Case {
    const char* what;
    bool birth;
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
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
    // Only the mask bit is cleared; the value 100 s, 5 ns stays in stx_btime. The last case
    // changes that value and still expects equality, so the field must be ignored whenever the bit
    // is off. Clearing comes before the copy so that both records lack it.
    if (!c.birth) first.stx_mask &= ~STATX_BTIME;
    struct statx second = first;
    c.change(second);
    EXPECT_EQ(FileIdentity::of(first) == FileIdentity::of(second), c.same);
  }
}

namespace {
// Reads `name` whole from the archive; the error's message, or the bytes after "read:".
std::string readFromArchive(const std::string& archive, const std::string& name) {
  // An archive that cannot be opened is reported by file.open(), inside the try, which is why the
  // expected messages also name the entry being opened. The "read:" prefix keeps an entry's bytes
  // from passing for an error message. The file goes out of scope before the archive is reset.
  InputFile::setArchive(archive);
  std::string result;
  try {
    InputFile file;
    file.open(name);
    const std::vector<uint8_t> bytes = file.readRest();
    result = "read:" + std::string(bytes.begin(), bytes.end());
  } catch (const error& e) {
    result = e.message;
  }
  InputFile::resetArchiveForTests();
  return result;
}

// Overwrites `size` bytes in place, lowest byte first: 300 in 4 bytes becomes 2C 01 00 00. `size`
// must be at most 4, as shifting a 32-bit value by 32 is undefined, and at + size must lie within
// the string.
void setLittleEndian(std::string& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The offsets of the local header and of the central directory record of the archive's only entry.
struct EntryHeaders {
  // Found by searching for the signatures, so each is npos when its record is absent, and with
  // several entries only the first would be found.
  size_t local, central;
};
EntryHeaders headersOf(const std::string& zip) {
  return {zip.find("PK\x03\x04"), zip.find("PK\x01\x02")};
}

// The same 5017 bytes on each run, with no simple repetition. The shift binds tighter than the
// xor: for i = 1, 7919 >> 3 is 989, xor 1 is 988, and the low byte kept is 220.
std::string somePicture() {
  std::string bytes;
  for (int i = 0; i < 5017; ++i) bytes += static_cast<char>((i * 7919) >> 3 ^ i);
  return bytes;
}
}  // namespace

// zip -fz writes zip64 information even for small files, and 0xFFFFFFFF in
// their 32-bit size fields; python's zipfile puts it in the local header.
TEST(InputFileArchive, Zip64EntriesReadWhole) {
  if (!toolExists("zip") || !toolExists("python3"))
    GTEST_SKIP() << "zip or python3 is missing: run scripts/install-deps.sh tests as root";
  ScopedDemoDir dir;
  const std::string picture = somePicture(), text = "create Layer32bpp pic = police.pcx\n" + kAlphabet;
  writeFile("police.pcx", picture);
  writeFile("main.txt", text);
  ASSERT_TRUE(runShell("zip -q -fz info-zip.zip police.pcx main.txt && zip -q -0 -fz stored.zip main.txt"));
  ASSERT_TRUE(runShell("python3 -c \"import zipfile\n"
                       "with zipfile.ZipFile('python.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "  for n in ('police.pcx', 'main.txt'):\n"
                       "    with open(n, 'rb') as f, z.open(n, 'w', force_zip64=True) as e: e.write(f.read())\""));
  for (const char* archive : {"info-zip.zip", "python.zip"}) {
    SCOPED_TRACE(archive);
    EXPECT_EQ(readFromArchive(archive, "police.pcx"), "read:" + picture);
    EXPECT_EQ(readFromArchive(archive, "main.txt"), "read:" + text);
  }
  EXPECT_EQ(readFromArchive("stored.zip", "main.txt"), "read:" + text);
  InputFile::setArchive("info-zip.zip");
  InputFile file;
  file.open("police.pcx");
  // size() must give the true 5017 from the zip64 field before anything is read, not the
  // 4294967295 of the 32-bit field.
  EXPECT_EQ(file.size(), picture.size());
  file.close();
  InputFile::resetArchiveForTests();
}

TEST(InputFileArchive, AnArchiveThatDoesNotOpenIsNamedWithWhatIsWrong) {
  ScopedDemoDir dir;
  writeZip("good.zip", {{"main.txt", "end\n" + kAlphabet, true}});
  const std::string good = readFile("good.zip");
  std::string noDirectory = good, directoryPastTheEnd = good;
  noDirectory[headersOf(good).central + 3] = 3;  // "PK\1\3": no record there
  // An end record without a comment is 22 bytes long and holds the directory's offset at byte 16,
  // which is 6 bytes before the end of the file. The offset written points 100 bytes past the end.
  setLittleEndian(directoryPastTheEnd, good.size() - 6, static_cast<uint32_t>(good.size()) + 100, 4);
  writeFile("empty.zip", "");
  // An end of central directory record of no entry, which unzip and python
  // read as an empty archive: alone, with a comment, after other bytes.
  const std::string endRecord = std::string("PK\x05\x06") + std::string(18, '\0');
  writeFile("end-record.zip", endRecord);
  // The last two bytes of the record are the comment length; they become 3 and "abc" follows. The
  // explicit length 5 is needed because the literal holds a zero byte that would otherwise end it.
  writeFile("end-record-comment.zip", endRecord.substr(0, 20) + std::string("\x03\0abc", 5));
  writeFile("stub-end-record.zip", "#!stub\n" + endRecord);
  writeFile("text.zip", "main.txt is not in here\n");
  // The first half still begins like a ZIP file but has lost the end record, which is what
  // separates "cut short" from the "not a ZIP archive" of text.zip.
  writeFile("cut.zip", good.substr(0, good.size() / 2));
  writeFile("no-directory.zip", noDirectory);
  writeFile("directory-past-the-end.zip", directoryPastTheEnd);
  const struct {
    const char* archive;
    const char* message;
  } cases[] = {
      {"nothere.zip", "Could not open archive nothere.zip : it cannot be opened: No such file or directory "
                      "(opening main.txt)"},
      {"empty.zip", "Could not open archive empty.zip : it is empty (opening main.txt)"},
      {"end-record.zip", "Could not open archive end-record.zip : it is empty (opening main.txt)"},
      {"end-record-comment.zip", "Could not open archive end-record-comment.zip : it is empty (opening main.txt)"},
      {"stub-end-record.zip", "Could not open archive stub-end-record.zip : it is empty (opening main.txt)"},
      {"text.zip", "Could not open archive text.zip : it is not a ZIP archive (opening main.txt)"},
      {"cut.zip", "Could not open archive cut.zip : it is cut short, it ends before its central directory "
                  "(opening main.txt)"},
      {"no-directory.zip",
       "Could not read archive no-directory.zip : its central directory is damaged (looking for main.txt)"},
      {"directory-past-the-end.zip",
       "Could not open archive directory-past-the-end.zip : its central directory is damaged (opening main.txt)"},
  };
  for (const auto& c : cases) EXPECT_EQ(readFromArchive(c.archive, "main.txt"), c.message) << c.archive;
}

// Entries this reader cannot read are named with the reason: encrypted by
// Info-ZIP's zip -P, compressed by python's zipfile with BZip2 and LZMA, and
// the other methods and AES (their method fields set in a stored entry).
TEST(InputFileArchive, UnreadableEntriesSayWhy) {
  if (!toolExists("zip") || !toolExists("python3"))
    GTEST_SKIP() << "zip or python3 is missing: run scripts/install-deps.sh tests as root";
  ScopedDemoDir dir;
  writeFile("main.txt", "end\n" + kAlphabet);
  ASSERT_TRUE(runShell("zip -q -P secret encrypted.zip main.txt"));
  ASSERT_TRUE(runShell("python3 -c \"import zipfile\n"
                       "for name, method in (('bzip2.zip', zipfile.ZIP_BZIP2), ('lzma.zip', zipfile.ZIP_LZMA)):\n"
                       "  with zipfile.ZipFile(name, 'w', method) as z: z.write('main.txt')\""));
  writeZip("stored.zip", {{"main.txt", "end\n" + kAlphabet, false}});
  const std::string stored = readFile("stored.zip");
  // Patches a copy of the stored archive. The method and the flags stand in both the local header
  // and the central directory, at different offsets, and both are changed so that the two agree.
  // The data stay as they were, so the refusal has to come from the headers.
  auto withMethod = [&](const char* archive, int method, int flag) {
    std::string zip = stored;
    const EntryHeaders at = headersOf(zip);
    setLittleEndian(zip, at.local + 8, static_cast<uint32_t>(method), 2);
    setLittleEndian(zip, at.central + 10, static_cast<uint32_t>(method), 2);
    setLittleEndian(zip, at.local + 6, static_cast<uint32_t>(flag), 2);
    setLittleEndian(zip, at.central + 8, static_cast<uint32_t>(flag), 2);
    writeFile(archive, zip);
  };
  withMethod("deflate64.zip", 9, 0);
  withMethod("ppmd.zip", 98, 0);
  // Flag bit 0 marks an encrypted entry. Method 99 has to be noticed as well, or the reason would
  // be the plain "the entry is encrypted".
  withMethod("aes.zip", 99, 1);
  withMethod("method-77.zip", 77, 0);
  const std::string start = "Could not open file main.txt in archive ";
  const std::string only = "; only stored and deflated entries are read";
  const struct {
    const char* archive;
    std::string reason;
  } cases[] = {
      {"encrypted.zip", "the entry is encrypted"},
      {"bzip2.zip", "the entry is compressed by BZip2 (method 12)" + only},
      {"lzma.zip", "the entry is compressed by LZMA (method 14)" + only},
      {"deflate64.zip", "the entry is compressed by Deflate64 (method 9)" + only},
      {"ppmd.zip", "the entry is compressed by PPMd (method 98)" + only},
      {"aes.zip", "the entry is encrypted (AES, method 99)"},
      {"method-77.zip", "the entry is compressed by an unknown method (method 77)" + only},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readFromArchive(c.archive, "main.txt"), start + c.archive + " : " + c.reason) << c.archive;
  // The unpatched archive still reads, so the refusals above come from the patched fields and not
  // from the way the archive was made.
  EXPECT_EQ(readFromArchive("stored.zip", "main.txt"), "read:end\n" + kAlphabet);
}

// An entry named exactly as asked is taken first, as unzip does; only then
// one whose name differs in case. A backward seek stays on the same entry.
TEST(InputFileArchive, AnEntryOfTheSameCaseComesFirst) {
  ScopedDemoDir dir;
  writeZip("data.zip", {{"MAIN.TXT", "upper case", true}, {"main.txt", "lower case", true}});
  EXPECT_EQ(readFromArchive("data.zip", "main.txt"), "read:lower case");
  EXPECT_EQ(readFromArchive("data.zip", "MAIN.TXT"), "read:upper case");
  // Neither name matches exactly, so the first entry that matches without regard to case is taken,
  // in archive order.
  EXPECT_EQ(readFromArchive("data.zip", "Main.Txt"), "read:upper case");
  InputFile::setArchive("data.zip");
  InputFile file;
  file.open("main.txt");
  EXPECT_EQ(readChars(file, 5), "lower");
  // Looking the name up again without regard to case would find MAIN.TXT first, and the next read
  // would give "upper".
  file.seek(0, 0);
  EXPECT_EQ(readChars(file, 5), "lower");
  file.close();
  InputFile::resetArchiveForTests();
}

// The CRC-32 and the size are checked before the first byte reaches the
// reader: a damaged entry gives no byte at all, only the damage.
TEST(InputFileArchive, DamageIsFoundBeforeTheFirstByte) {
  if (!toolExists("zip")) GTEST_SKIP() << "zip is missing: run scripts/install-deps.sh tests as root";
  ScopedDemoDir dir;
  std::string mesh;
  for (int i = 0; i < 400; ++i) mesh += "vertex " + std::to_string(i) + " , " + std::to_string(i * 3) + "\n";
  writeFile("scene.msh", mesh);
  ASSERT_TRUE(runShell("zip -q deflated.zip scene.msh && zip -q -0 stored.zip scene.msh"));
  std::string stored = readFile("stored.zip");
  // A stored entry holds its text as it is, so the line can be found and changed in the archive
  // itself. One letter changes and the length does not, so only the CRC-32 can tell.
  stored[stored.find("vertex 200")] = 'V';
  writeFile("stored-changed.zip", stored);
  std::string deflated = readFile("deflated.zip");
  const EntryHeaders at = headersOf(deflated);
  deflated[at.local + 14] ^= 1;  // the recorded CRC-32
  deflated[at.central + 16] ^= 1;
  writeFile("deflated-crc.zip", deflated);
  std::string longer = readFile("deflated.zip");
  // The uncompressed size is raised in both headers. The mesh is 6718 bytes long, so the headers
  // promise 6818 and the message must give both numbers.
  setLittleEndian(longer, headersOf(longer).central + 24, static_cast<uint32_t>(mesh.size() + 100), 4);
  setLittleEndian(longer, headersOf(longer).local + 22, static_cast<uint32_t>(mesh.size() + 100), 4);
  writeFile("deflated-shorter.zip", longer);
  std::string broken = readFile("deflated.zip");
  const size_t local = headersOf(broken).local;
  // The data follow the 30 fixed bytes of the local header, the 9-byte name and the extra field,
  // whose length is the two bytes at offset 28. The uint8_t casts keep bytes above 127 from
  // turning negative where char is signed.
  const size_t data = local + 30 + std::string("scene.msh").size() +
                      (uint8_t(broken[local + 28]) | uint8_t(broken[local + 29]) << 8);  // after the extra field
  // The first three bits of a deflate stream are the last-block flag and the block type. All ones
  // gives type 3, which is reserved, so inflating fails at once.
  for (size_t i = 0; i < 8; ++i) broken[data + i] = static_cast<char>(0xFF);
  writeFile("deflated-broken.zip", broken);
  const std::string start = "InputFile: damaged archive entry : scene.msh (in archive ";
  const struct {
    const char* archive;
    std::string damage;
  } cases[] = {
      {"stored-changed.zip", "its CRC-32 is not the one its header gives"},
      {"deflated-crc.zip", "its CRC-32 is not the one its header gives"},
      {"deflated-shorter.zip", "it holds " + std::to_string(mesh.size()) + " bytes, not the " +
                                   std::to_string(mesh.size() + 100) + " its header gives"},
      {"deflated-broken.zip", "its compressed data do not inflate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    InputFile::setArchive(c.archive);
    InputFile file;
    char first = 0;
    EXPECT_EQ(errorOf([&] {
                file.open("scene.msh");
                file.readByte(first);
              }),
              start + c.archive + ", " + c.damage + ")");
    // Still the initial 0: had the byte been delivered before the check, it would be the 'v' of
    // "vertex".
    EXPECT_EQ(first, 0);
    file.close();
    InputFile::resetArchiveForTests();
  }
  EXPECT_EQ(readFromArchive("deflated.zip", "scene.msh"), "read:" + mesh);
}
