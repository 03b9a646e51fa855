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
  // Inflates up to `bytes` bytes; returns how many were read (0 at the end or on failure).
  size_t read(void* buffer, size_t bytes);
  uint64_t uncompressedSize() const;
  void closeCurrent();
  void closeArchive();

 private:
  void* archive_ = nullptr;
  bool entryOpen_ = false;
};
