#pragma once
// The one way the player reads its data files: from disk (relative to the demo
// folder) until archive mode is switched on, then from the one ZIP archive for
// the rest of the run. Reads are buffered; the results are those of reading
// the file front to back.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZipEntry;

struct statx;

// A file on disk as the system knows it, whatever its name: its device, its
// inode and the inode's birth time, so that a new file given the inode of a
// deleted one is another file. Where the file system keeps no birth time,
// the change time and the size stand in for it (a file is then another one
// too once it has been changed).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool born = false;  // the time below is the birth time, else the change time
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
  uint64_t size = 0;  // only where there is no birth time
  auto operator<=>(const FileIdentity&) const = default;
  // statx of `name` in `folder` (AT_FDCWD: the current folder) with `flags`
  // (AT_SYMLINK_NOFOLLOW, AT_EMPTY_PATH), asking for what `of` needs; false
  // when it fails.
  static bool describe(int folder, const char* name, int flags, struct statx& status);
  // The identity of the file `status` (from describe) describes.
  static FileIdentity of(const struct statx& status);
  // describe and of together; nullopt when describe fails.
  static std::optional<FileIdentity> at(int folder, const char* name, int flags);
};

class InputFile {
 public:
  static constexpr int kArchiveSlots = 32;
  // The most readRest gives: as much as a music file may be.
  static constexpr uint64_t kMaxWholeFileBytes = uint64_t{256} << 20;

  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Switches every later open to the archive at that path.
  static void setArchive(const std::string& archivePath);
  static bool archiveMode();
  // Back to disk mode with every slot free and no file remembered; for tests.
  static void resetArchiveForTests();
  // Forgets the files read so far (a test's new demo folder); for tests.
  static void forgetReadFilesForTests();

  // The run's inputs, which its outputs may never replace: the archive in use
  // (taken when archive mode starts) and every file opened on disk (scripts,
  // pictures, meshes, scenes; the music player adds its files).
  static void rememberDiskFile(const std::string& name);
  static bool isArchiveInUse(const FileIdentity& file);
  static bool wasRead(const FileIdentity& file);

  // Throws `error` with the texts "Could not open file <name> on disk",
  // "Could not locate file <name> in archive <path>",
  // "Could not open file <name> in archive <path> : <why>" (an entry that is
  // encrypted or compressed by a method other than stored and deflate),
  // "Could not open archive <path> : <what is wrong> (opening <name>)" (no
  // such file, empty, not a ZIP archive, cut short, damaged central
  // directory) or "Could not read archive <path> : its central directory is
  // damaged (looking for <name>)". In the archive, an entry named exactly
  // <name> is taken before one whose name differs only in case.
  void open(const std::string& name);
  void close();
  bool isOpen() const;

  // Reads up to size * count bytes; true when at least one whole item was read.
  // An archive entry is checked whole (it inflates, to its size, with its
  // CRC-32) at its first read, before any byte is given; one that fails
  // throws "InputFile: damaged archive entry : <name> (in archive <path>,
  // <what is wrong>)".
  bool read(void* buffer, size_t size, size_t count);
  // One byte, exactly as read(&c, 1, 1) gives it, taken straight from the
  // buffer: the tokenizer's per-character path.
  bool readByte(char& c) {
    if (bufferPos_ == bufferEnd_) return read(&c, 1, 1);
    c = static_cast<char>(buffer_[bufferPos_++]);
    ++position_;
    return true;
  }
  // The bytes read from the file but not yet taken (none before the first
  // read and after the last), for callers that scan runs of bytes in place;
  // takeBuffered(n) takes the first n of them, as n readByte calls would.
  const char* buffered(size_t& count) const {
    count = bufferEnd_ - bufferPos_;
    return reinterpret_cast<const char*>(buffer_.data()) + bufferPos_;
  }
  void takeBuffered(size_t count) {
    bufferPos_ += count;
    position_ += count;
  }
  // Origin 0 from the start, 1 from the current position, 2 from the end.
  void seek(long offset, int origin);
  // Size in bytes (in archive mode the entry's uncompressed size from its header).
  uint64_t size();
  // The rest of the file, read in chunks (no allocation trusts a header size).
  // A file larger than kMaxWholeFileBytes (by its size or by what it gives)
  // throws "InputFile: file too large to read whole (at most <n> bytes) : <name>"
  // before it is read.
  std::vector<uint8_t> readRest();

 private:
  size_t readBytes(void* buffer, size_t bytes);
  bool refill();
  void skipForward(uint64_t bytes);
  void rewindEntry();

  std::FILE* disk_ = nullptr;
  int slot_ = -1;
  std::string name_;
  std::vector<uint8_t> buffer_;
  size_t bufferPos_ = 0;   // next unread byte in buffer_
  size_t bufferEnd_ = 0;   // bytes valid in buffer_
  uint64_t position_ = 0;  // logical position of the caller
};
