#pragma once
// One entry of a ZIP archive read as a forward stream, over minizip. Each
// ZipEntry holds its own handle on the archive. minizip types stay in the .cpp.
#include <cstdint>
#include <string>

class ZipEntry {
 public:
  ZipEntry() = default;
  ~ZipEntry();
  ZipEntry(const ZipEntry&) = delete;
  ZipEntry& operator=(const ZipEntry&) = delete;

  bool openArchive(const std::string& archivePath);
  // Makes the entry of that name current, comparing names without case.
  bool locate(const std::string& entryName);
  bool openCurrent();
  // Inflates up to `bytes` bytes; returns how many were read (0 at the end or
  // on failure). A failure, or an entry whose length or CRC-32 is not the one
  // its header gives once it has been read to its end, makes damaged() true.
  size_t read(void* buffer, size_t bytes);
  bool damaged() const { return damaged_; }
  uint64_t uncompressedSize() const;
  void closeCurrent();
  void closeArchive();

 private:
  void checkEnd();

  void* archive_ = nullptr;
  bool entryOpen_ = false;
  bool damaged_ = false;
  bool ended_ = false;
  uint32_t crc_ = 0;      // CRC-32 of the bytes read so far
  uint64_t inflated_ = 0;  // bytes read so far
};
