#include "platform/ZipEntry.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr unsigned long kStored = 0;
constexpr unsigned long kDeflated = 8;
constexpr unsigned long kAes = 99;
constexpr uint64_t kNoSize32 = 0xFFFFFFFF;  // the 32-bit field's "see the zip64 information"

unzFile zipOf(void* archive) { return static_cast<unzFile>(archive); }

// The names of the other methods the format defines.
const char* methodName(unsigned long method) {
  switch (method) {
    case 1: return "Shrink";
    case 2: case 3: case 4: case 5: return "Reduce";
    case 6: return "Implode";
    case 9: return "Deflate64";
    case 10: return "PKWARE DCL Implode";
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 18: return "IBM TERSE";
    case 19: return "IBM LZ77";
    case 93: return "Zstandard";
    case 94: return "MP3";
    case 95: return "XZ";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    default: return nullptr;
  }
}

// True when the directory of an open archive holds no entry.
bool holdsNoEntry(void* archive) {
  unz_global_info64 info{};
  return unzGetGlobalInfo64(zipOf(archive), &info) == UNZ_OK && info.number_entry == 0;
}

uint64_t littleEndian(const unsigned char* at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}
}  // namespace

ZipEntry::~ZipEntry() { closeArchive(); }

bool ZipEntry::openArchive(const std::string& archivePath) {
  closeArchive();
  archive_ = unzOpen64(archivePath.c_str());
  // An archive of no entry opens, with nothing to give: it is refused as empty.
  if (archive_ && holdsNoEntry(archive_)) closeArchive();
  return archive_ != nullptr;
}

std::string ZipEntry::archiveProblem(const std::string& archivePath) {
  std::FILE* file = std::fopen(archivePath.c_str(), "rb");
  if (!file) return std::string("it cannot be opened: ") + std::strerror(errno);
  // The end of central directory record: 22 bytes and a comment of at most
  // 65535, at the end of the file.
  std::vector<unsigned char> tail(22 + 65535);
  long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  unsigned char head[4] = {};
  size_t headBytes = 0, tailBytes = 0;
  if (size > 0) {
    std::rewind(file);
    headBytes = std::fread(head, 1, sizeof head, file);
    const long tailStart = std::max<long>(0, size - static_cast<long>(tail.size()));
    if (std::fseek(file, tailStart, SEEK_SET) == 0) tailBytes = std::fread(tail.data(), 1, tail.size(), file);
  }
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (size < 0 || readFailed) return "it cannot be read";
  if (size == 0) return "it is empty";
  // An end record that counts no entry is an empty archive (minizip does not
  // open one that starts the file).
  for (size_t at = tailBytes >= 22 ? tailBytes - 22 + 1 : 0; at-- > 0;)
    if (std::memcmp(tail.data() + at, "PK\x05\x06", 4) == 0)
      return littleEndian(&tail[at + 10], 2) == 0 ? "it is empty" : "its central directory is damaged";
  if (headBytes == 4 && std::memcmp(head, "PK\x03\x04", 4) == 0)
    return "it is cut short, it ends before its central directory";
  return "it is not a ZIP archive";
}

ZipEntry::Located ZipEntry::locate(const std::string& entryName) {
  if (!archive_) return Located::Missing;
  closeCurrent();
  // minizip's search takes a first record that does not read for an empty
  // directory: it is looked at here.
  int status = unzGoToFirstFile(zipOf(archive_));
  if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE) return Located::DirectoryDamaged;
  status = unzLocateFile(zipOf(archive_), entryName.c_str(), 1 /* case-sensitive */);
  if (status == UNZ_END_OF_LIST_OF_FILE)
    status = unzLocateFile(zipOf(archive_), entryName.c_str(), 2 /* case-insensitive */);
  if (status == UNZ_OK) {
    unz64_file_pos position{};
    if (unzGetFilePos64(zipOf(archive_), &position) != UNZ_OK || !readInfo()) return Located::DirectoryDamaged;
    position_[0] = position.pos_in_zip_directory;
    position_[1] = position.num_of_file;
    return Located::Found;
  }
  // A name too long for minizip cannot be in the archive; the rest are
  // records that do not read.
  return status == UNZ_BADZIPFILE || status == UNZ_ERRNO ? Located::DirectoryDamaged : Located::Missing;
}

bool ZipEntry::readInfo() {
  unz_file_info64 info{};
  std::vector<unsigned char> extra(65535);
  if (unzGetCurrentFileInfo64(zipOf(archive_), &info, nullptr, 0, extra.data(), static_cast<uLong>(extra.size()),
                              nullptr, 0) != UNZ_OK)
    return false;
  size_ = info.uncompressed_size;
  uint64_t compressed = info.compressed_size;
  crc_ = static_cast<uint32_t>(info.crc);
  method_ = info.compression_method;
  flag_ = info.flag;
  // The zip64 information (header 1) holds, in this order, the 64-bit sizes
  // whose 32-bit fields say 0xFFFFFFFF. This minizip reads it only where a
  // long is 32 bits, so it is read here.
  const size_t extraBytes = std::min<size_t>(info.size_file_extra, extra.size());
  for (size_t at = 0; at + 4 <= extraBytes;) {
    const uint64_t id = littleEndian(&extra[at], 2), length = littleEndian(&extra[at + 2], 2);
    const size_t body = at + 4, end = std::min<size_t>(extraBytes, body + length);
    if (id == 1) {
      size_t field = body;
      for (uint64_t* size : {&size_, &compressed})
        if (*size == kNoSize32 && field + 8 <= end) {
          *size = littleEndian(&extra[field], 8);
          field += 8;
        }
      break;
    }
    at = body + length;
  }
  return true;
}

bool ZipEntry::openCurrent() {
  if (!archive_) return false;
  closeCurrent();
  unreadable_.clear();
  damage_.clear();
  verified_ = false;
  read_ = 0;
  if (method_ == kAes) {
    unreadable_ = "the entry is encrypted (AES, method 99)";
  } else if (flag_ & 1) {
    unreadable_ = "the entry is encrypted";
  } else if (method_ != kStored && method_ != kDeflated) {
    const char* name = methodName(method_);
    unreadable_ = "the entry is compressed by " + std::string(name ? name : "an unknown method") + " (method " +
                  std::to_string(method_) + "); only stored and deflated entries are read";
  }
  if (!unreadable_.empty()) return false;
  entryOpen_ = unzOpenCurrentFile(zipOf(archive_)) == UNZ_OK;
  return entryOpen_;
}

// One read of minizip, never past the entry's size (with a broken zip64
// record minizip would go on into what follows a stored entry).
int ZipEntry::readChunk(void* buffer, uint64_t bytes) {
  const unsigned chunk = static_cast<unsigned>(std::min<uint64_t>(bytes, INT_MAX / 2));
  return chunk == 0 ? 0 : unzReadCurrentFile(zipOf(archive_), buffer, chunk);
}

void ZipEntry::verify() {
  verified_ = true;
  unsigned char scratch[65536];
  uint32_t crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  uint64_t total = 0;
  // minizip gives no more than the size (the CRC-32 then shows data that go
  // on past it).
  for (;;) {
    const int got = readChunk(scratch, std::min<uint64_t>(sizeof scratch, size_ - total));
    if (got < 0) {
      damage_ = "its compressed data do not inflate";
      return;
    }
    if (got == 0) break;
    crc = static_cast<uint32_t>(crc32(crc, scratch, static_cast<uInt>(got)));
    total += static_cast<uint64_t>(got);
  }
  if (total != size_) {
    damage_ = "it holds " + std::to_string(total) + " bytes, not the " + std::to_string(size_) + " its header gives";
    return;
  }
  if (crc != crc_) {
    damage_ = "its CRC-32 is not the one its header gives";
    return;
  }
  unzCloseCurrentFile(zipOf(archive_));
  entryOpen_ = unzOpenCurrentFile(zipOf(archive_)) == UNZ_OK;
  if (!entryOpen_) damage_ = "it cannot be opened again";
}

size_t ZipEntry::read(void* buffer, size_t bytes) {
  if (!entryOpen_ || bytes == 0 || damaged()) return 0;
  if (!verified_) verify();
  if (damaged()) return 0;
  size_t total = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (total < bytes) {
    const int got = readChunk(out + total, std::min<uint64_t>(bytes - total, size_ - read_));
    if (got < 0) damage_ = "its compressed data do not inflate";
    if (got <= 0) break;
    read_ += static_cast<uint64_t>(got);
    total += static_cast<size_t>(got);
  }
  return total;
}

bool ZipEntry::rewind() {
  if (!archive_) return false;
  closeCurrent();
  unz64_file_pos position{position_[0], position_[1]};
  if (unzGoToFilePos64(zipOf(archive_), &position) != UNZ_OK) return false;
  const bool checked = verified_ && !damaged();
  if (!openCurrent()) return false;
  verified_ = checked;  // the same entry: checked once is enough
  return true;
}

void ZipEntry::closeCurrent() {
  if (entryOpen_) unzCloseCurrentFile(zipOf(archive_));
  entryOpen_ = false;
}

void ZipEntry::closeArchive() {
  closeCurrent();
  if (archive_) unzClose(zipOf(archive_));
  archive_ = nullptr;
}
