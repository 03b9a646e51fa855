#include "platform/ZipEntry.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <climits>

ZipEntry::~ZipEntry() { closeArchive(); }

bool ZipEntry::openArchive(const std::string& archivePath) {
  closeArchive();
  archive_ = unzOpen64(archivePath.c_str());
  return archive_ != nullptr;
}

bool ZipEntry::locate(const std::string& entryName) {
  if (!archive_) return false;
  closeCurrent();
  return unzLocateFile(static_cast<unzFile>(archive_), entryName.c_str(), 2 /* case-insensitive */) == UNZ_OK;
}

bool ZipEntry::openCurrent() {
  if (!archive_) return false;
  entryOpen_ = unzOpenCurrentFile(static_cast<unzFile>(archive_)) == UNZ_OK;
  damaged_ = ended_ = false;
  crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  inflated_ = 0;
  return entryOpen_;
}

size_t ZipEntry::read(void* buffer, size_t bytes) {
  if (!entryOpen_ || bytes == 0 || damaged_) return 0;
  size_t total = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (total < bytes) {
    unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes - total, INT_MAX / 2));
    int got = unzReadCurrentFile(static_cast<unzFile>(archive_), out + total, chunk);
    if (got < 0) damaged_ = true;
    if (got <= 0) {
      if (got == 0) checkEnd();
      break;
    }
    crc_ = static_cast<uint32_t>(crc32(crc_, out + total, static_cast<uInt>(got)));
    inflated_ += static_cast<uint64_t>(got);
    total += static_cast<size_t>(got);
  }
  return total;
}

void ZipEntry::checkEnd() {
  if (ended_) return;
  ended_ = true;
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(static_cast<unzFile>(archive_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size != inflated_ || info.crc != crc_)
    damaged_ = true;
}

uint64_t ZipEntry::uncompressedSize() const {
  if (!archive_) return 0;
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(static_cast<unzFile>(archive_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return 0;
  return info.uncompressed_size;
}

void ZipEntry::closeCurrent() {
  if (entryOpen_) unzCloseCurrentFile(static_cast<unzFile>(archive_));
  entryOpen_ = false;
}

void ZipEntry::closeArchive() {
  closeCurrent();
  if (archive_) unzClose(static_cast<unzFile>(archive_));
  archive_ = nullptr;
}
