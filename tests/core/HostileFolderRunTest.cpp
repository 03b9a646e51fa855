// Whole runs of the player over demo folders made to harm it: links out of
// the folder, devices and pipes in place of files, damaged and oversized
// archive entries. Each run ends with its error and status 1 and changes no
// file outside the demo folder ("demo" in the test's folder; the files beside
// it stand for the rest of the machine).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

class HostileFolderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("demo");
    writeFile("victim.txt", "keep");
    ASSERT_EQ(chdir("demo"), 0);
  }
  void TearDown() override { EXPECT_EQ(readFile(scratch_.path() + "/victim.txt"), "keep"); }

  RunResult run(const std::string& mainText, const std::string& flags = "") {
    writeSmallConfig(flags);
    if (!mainText.empty()) writeFile("main.txt", mainText);
    return runDemoplayer(scratch_.path() + "/demo", {"DEMOPLAYER_FPS=100", "DEMOPLAYER_FRAMES=100"});
  }

  ScopedDemoDir scratch_;
};

// Where entry `name`'s local header starts in a ZIP file written by writeZip,
// and where its data start.
size_t localHeaderOffset(const std::string& zip, const std::string& name) {
  for (size_t header = zip.find("PK\x03\x04"); header != std::string::npos; header = zip.find("PK\x03\x04", header + 4))
    if (zip.compare(header + 30, name.size(), name) == 0) return header;
  return std::string::npos;
}

size_t entryDataOffset(const std::string& zip, const std::string& name) {
  const size_t header = localHeaderOffset(zip, name);
  const auto byteAt = [&](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(zip[header + at])); };
  return header + 30 + (byteAt(26) | byteAt(27) << 8) + (byteAt(28) | byteAt(29) << 8);
}

void setLittleEndian32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
}  // namespace

TEST_F(HostileFolderRun, LinksOutOfTheFolderAndNonFilesAreRefused) {
  struct Case {
    std::string mainText;
    std::string message;
  } cases[] = {
      {"create Layer32bpp pic = out.pcx\nend\n", "InputFile::open: file name outside the demo folder : out.pcx"},
      {"create Layer32bpp pic = zero.pcx\nend\n", "InputFile::open: file name names a device : zero.pcx"},
      {"create Layer32bpp pic = fifo.pcx\nend\n", "InputFile::open: file name names a pipe or a socket : fifo.pcx"},
      {"create Layer32bpp pic = gfx.pcx\nend\n", "InputFile::open: file name names a folder : gfx.pcx"},
      {"create Interpreter sub { filename = \"up/victim.txt\" }\nplay sub 0 1 0 1 0\nwait 1\nend\n",
       "InputFile::open: file name outside the demo folder : up/victim.txt"},
      // Music is opened from disk by name, by the sound library: checked before.
      {"execute ModulePlayer { filename = \"up/victim.txt\" }\nend\n",
       "ModulePlayer: file name outside the demo folder : up/victim.txt"},
      {"execute Mp3Player { filename = \"zero.pcx\" }\nend\n", "Mp3Player: file name names a device : zero.pcx"},
  };
  fs::create_symlink("../victim.txt", "out.pcx");
  fs::create_symlink("/dev/zero", "zero.pcx");
  fs::create_symlink("..", "up");
  fs::create_directory("gfx.pcx");
  ASSERT_EQ(mkfifo("fifo.pcx", 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mainText);
    EXPECT_EQ(run(c.mainText).exitStatus, 1);
    EXPECT_TRUE(logHasException(c.message));
  }
  // The top-level script and the archive are checked the same way.
  fs::remove("main.txt");
  fs::create_symlink("../victim.txt", "main.txt");
  EXPECT_EQ(run("").exitStatus, 1);
  EXPECT_TRUE(logHasException("InputFile::open: file name outside the demo folder : main.txt"));
  fs::create_symlink("../victim.txt", "demo.zip");
  EXPECT_EQ(run("", "ARCHIVE demo.zip").exitStatus, 1);
  EXPECT_TRUE(logHasException("InputFile::setArchive: file name outside the demo folder : demo.zip"));
}

TEST_F(HostileFolderRun, WrittenFilesAreNeverWrittenThroughALink) {
  fs::create_symlink("../victim.txt", "logfile.txt");
  RunResult logRun = run("end\n");
  EXPECT_EQ(logRun.exitStatus, 1);
  EXPECT_NE(logRun.standardError.find("logstream: will not write through a symbolic link : logfile.txt"),
            std::string::npos)
      << logRun.standardError;

  fs::remove("logfile.txt");
  fs::create_symlink("../victim.txt", "reference_manual.txt");
  RunResult manualRun = run("end\n", "DOCUMENTATION");
  EXPECT_EQ(manualRun.exitStatus, 1);
  EXPECT_NE(manualRun.standardError.find("will not write through a symbolic link : reference_manual.txt"),
            std::string::npos)
      << manualRun.standardError;
  EXPECT_TRUE(logHasException("reference manual: will not write through a symbolic link : reference_manual.txt"));
}

TEST_F(HostileFolderRun, HardLinkedLogAndManualAreReplacedNotWrittenThrough) {
  // The player's own files are fresh ones in the folder; the outside names of
  // the old files keep every byte.
  writeFile("../manual-victim.txt", "manual\n\x02");
  fs::create_hard_link("../victim.txt", "logfile.txt");
  fs::create_hard_link("../manual-victim.txt", "reference_manual.txt");
  RunResult result = run("end\n", "DOCUMENTATION");
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(readFile("../manual-victim.txt"), "manual\n\x02");
  EXPECT_EQ(readFile("logfile.txt").rfind("Opening log on ", 0), 0u);
  EXPECT_EQ(readFile("reference_manual.txt").rfind("Repository : registered resources listing :\n", 0), 0u);
  EXPECT_EQ(fs::hard_link_count("logfile.txt"), 1u);
  EXPECT_EQ(fs::hard_link_count("reference_manual.txt"), 1u);
}

TEST_F(HostileFolderRun, DamagedAndOversizedArchiveEntriesAreRefused) {
  const std::string script = "create Layer32bpp pic = pic.pcx\nwait 0.02\nend\n";
  const std::string picture = readFile(DEMOPLAYER_SOURCE_DIR "/tests/fuzz/corpus/pcx/odd-width.pcx");
  const std::vector<ZipItem> items = {
      {"main.txt", script, false}, {"police.pcx", glyphSheetBytes()}, {"pic.pcx", picture}};
  writeZip("demo.zip", items);
  ASSERT_EQ(run("", "ARCHIVE demo.zip").exitStatus, 0);
  const std::string good = readFile("demo.zip");
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string message;
  } cases[] = {
      // "wait 0.02" becomes "wait 9.02": the stored bytes no longer match the CRC.
      {"stored entry changed", [](std::string& zip) { zip[zip.find("wait 0.02") + 5] = '9'; },
       "InputFile: damaged archive entry : main.txt (in archive demo.zip, its CRC-32 is not the one its header gives)"},
      {"deflated entry that cannot be inflated",
       [](std::string& zip) {
         const size_t at = entryDataOffset(zip, "pic.pcx");
         for (size_t i = 0; i < 16; ++i) zip[at + i] = static_cast<char>(0xFF);
       },
       "InputFile: damaged archive entry : pic.pcx (in archive demo.zip, its compressed data do not inflate)"},
      {"declared size past the cap",
       [](std::string& zip) {
         // The uncompressed size in the local header and in the central directory.
         const size_t local = localHeaderOffset(zip, "pic.pcx");
         setLittleEndian32(zip, local + 22, 300u << 20);
         const size_t central = zip.find("PK\x01\x02", local);
         size_t entry = zip.find("pic.pcx", central) - 46;
         setLittleEndian32(zip, entry + 24, 300u << 20);
       },
       "InputFile: file too large to read whole (at most 268435456 bytes) : pic.pcx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string zip = good;
    c.damage(zip);
    writeFile("demo.zip", zip);
    EXPECT_EQ(run("", "ARCHIVE demo.zip").exitStatus, 1);
    EXPECT_TRUE(logHasException(c.message));
  }
}
