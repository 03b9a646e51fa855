#pragma once
// One entry of a ZIP archive read as a forward stream, over minizip. Each
// ZipEntry holds its own handle on the archive. minizip types stay in the .cpp.
//
// What cannot be read is said in words, for the caller's message: why the
// archive does not open (archiveProblem), why an entry is not read
// (unreadableReason: encrypted, or compressed by a method other than stored
// and deflate) and how an entry is damaged (damage). An entry's bytes are
// checked whole against its CRC-32 and its size before the first of them is
// handed out, so damage shows as damage rather than as odd content.
#include <cstdint>
#include <string>

class ZipEntry {
 public:
  enum class Located { Found, Missing, DirectoryDamaged };

  ZipEntry() = default;
  ~ZipEntry();
  ZipEntry(const ZipEntry&) = delete;
  ZipEntry& operator=(const ZipEntry&) = delete;

  // False when the archive does not open or holds no entry.
  bool openArchive(const std::string& archivePath);
  // Why the archive at that path cannot be opened: that it cannot be read
  // (the system's reason), is empty (no byte, or an end record of no entry),
  // is not a ZIP archive, is cut short, or has a damaged central directory.
  static std::string archiveProblem(const std::string& archivePath);
  // Makes the entry of that name current: one whose name is exactly that,
  // else the first one whose name differs from it only in case.
  Located locate(const std::string& entryName);
  // Opens the current entry; false when it cannot be read, with
  // unreadableReason() saying why where the reason is known.
  bool openCurrent();
  const std::string& unreadableReason() const { return unreadable_; }
  // Inflates up to `bytes` bytes; returns how many were read (0 at the end or
  // once the entry is found damaged, which makes damaged() true). The first
  // read inflates the whole entry once to check it before giving anything.
  size_t read(void* buffer, size_t bytes);
  bool damaged() const { return !damage_.empty(); }
  const std::string& damage() const { return damage_; }
  // The entry's uncompressed size, from its zip64 information where it has it.
  uint64_t uncompressedSize() const { return size_; }
  // Back to the start of the current entry (it has been opened).
  bool rewind();
  void closeCurrent();
  void closeArchive();

 private:
  bool readInfo();
  void verify();
  int readChunk(void* buffer, uint64_t bytes);

  void* archive_ = nullptr;
  bool entryOpen_ = false;
  bool verified_ = false;
  std::string unreadable_;
  std::string damage_;
  // The current entry, as its central directory record gives it.
  uint64_t size_ = 0;
  uint32_t crc_ = 0;
  unsigned long method_ = 0;
  unsigned long flag_ = 0;
  uint64_t position_[2] = {};  // minizip's place of the entry in the directory, for rewind
  uint64_t read_ = 0;          // bytes handed out so far
};
