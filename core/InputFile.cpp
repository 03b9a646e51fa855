/*
 * Serves buffered reads from either a disk file or an inflating ZIP entry behind one interface.
 * The mode, the open entries and the identities of files read sit in one process-wide
 * ArchiveState; an InputFile holds only a FILE pointer or the index of its slot there. Reads go
 * through readBytes, which calls refill when the buffer is used up. The source therefore runs
 * ahead of the caller, and position_ alone tells where the caller is. Seeking moves the stdio
 * position on disk, but in an archive it rewinds and reads forward.
 */
#include "core/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "core/DemoPath.h"
#include "core/Error.h"
#include "platform/ZipEntry.h"

bool FileIdentity::describe(int folder, const char* name, int flags, struct statx& status) {
  // The birth time is asked for; every file system gives the rest.
  constexpr unsigned kNeeded = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_CTIME | STATX_SIZE;
  // statx can succeed and still leave fields unfilled, so the returned mask is checked too. The
  // birth time is not required here; `of` tests its bit separately.
  return statx(folder, name, flags, STATX_BASIC_STATS | STATX_BTIME, &status) == 0 &&
         (status.stx_mask & kNeeded) == kNeeded;
}

FileIdentity FileIdentity::of(const struct statx& status) {
  FileIdentity file;
  file.device = makedev(status.stx_dev_major, status.stx_dev_minor);
  file.inode = status.stx_ino;
  file.born = (status.stx_mask & STATX_BTIME) != 0;
  const struct statx_timestamp& time = file.born ? status.stx_btime : status.stx_ctime;
  file.seconds = time.tv_sec;
  file.nanoseconds = time.tv_nsec;
  // With a birth time the size stays 0, so a file that merely grows still compares equal to its
  // earlier identity.
  if (!file.born) file.size = status.stx_size;
  return file;
}

std::optional<FileIdentity> FileIdentity::at(int folder, const char* name, int flags) {
  struct statx status {};
  if (!describe(folder, name, flags, status)) return std::nullopt;
  return of(status);
}

namespace {
constexpr size_t kBufferBytes = 16384;

struct ArchiveState {
  bool mode = false;
  std::string path;
  std::unique_ptr<ZipEntry> slots[InputFile::kArchiveSlots];
  std::optional<FileIdentity> archiveFile;
  std::set<FileIdentity> readFiles;
};

ArchiveState& archive() {
  // Created at first use and never deleted, so an InputFile destroyed during program exit can
  // still release its slot.
  static ArchiveState* state = new ArchiveState();
  return *state;
}
}  // namespace

InputFile::InputFile() = default;
InputFile::~InputFile() { close(); }

void InputFile::setArchive(const std::string& archivePath) {
  ArchiveState& state = archive();
  for (auto& slot : state.slots) slot.reset();
  state.mode = true;
  state.path = archivePath;
  state.archiveFile = FileIdentity::at(AT_FDCWD, archivePath.c_str(), 0);
}

bool InputFile::archiveMode() { return archive().mode; }

void InputFile::resetArchiveForTests() {
  ArchiveState& state = archive();
  for (auto& slot : state.slots) slot.reset();
  state.mode = false;
  state.path.clear();
  state.archiveFile.reset();
  state.readFiles.clear();
}

void InputFile::forgetReadFilesForTests() { archive().readFiles.clear(); }

void InputFile::rememberDiskFile(const std::string& name) {
  if (std::optional<FileIdentity> identity = FileIdentity::at(AT_FDCWD, name.c_str(), 0))
    archive().readFiles.insert(*identity);
}

// When the archive could not be identified the optional is empty, and an empty optional equals no
// file, so the answer is false.
bool InputFile::isArchiveInUse(const FileIdentity& file) { return archive().archiveFile == file; }

bool InputFile::wasRead(const FileIdentity& file) { return archive().readFiles.count(file) != 0; }

bool InputFile::isOpen() const { return disk_ != nullptr || slot_ >= 0; }

void InputFile::open(const std::string& name) {
  close();
  ArchiveState& state = archive();
  requireInsideDemoFolder(name, "InputFile::open", !state.mode);
  name_ = name;
  buffer_.resize(kBufferBytes);
  bufferPos_ = bufferEnd_ = 0;
  position_ = 0;
  if (!state.mode) {
    disk_ = std::fopen(name.c_str(), "rb");
    if (!disk_) throw error("Could not open file " + name + " on disk");
    // Identified through the open descriptor rather than by name, so the remembered file is the
    // one being read even if the name is given to another file meanwhile.
    if (std::optional<FileIdentity> identity = FileIdentity::at(fileno(disk_), "", AT_EMPTY_PATH))
      state.readFiles.insert(*identity);
    return;
  }
  int free = -1;
  for (int i = 0; i < kArchiveSlots; ++i) {
    if (!state.slots[i]) {
      free = i;
      break;
    }
  }
  if (free < 0)
    throw error("InputFile::open: too many files open in archive " + state.path + " : " + name);
  // The entry stays local until everything has succeeded. A throw on the way destroys it, leaving
  // the slot free and this object closed.
  auto entry = std::make_unique<ZipEntry>();
  // What is wrong with the archive is said of the archive, not of the entry.
  if (!entry->openArchive(state.path))
    throw error("Could not open archive " + state.path + " : " + ZipEntry::archiveProblem(state.path) +
                " (opening " + name + ")");
  switch (entry->locate(name)) {
    case ZipEntry::Located::Found: break;
    case ZipEntry::Located::Missing:
      throw error("Could not locate file " + name + " in archive " + state.path);
    case ZipEntry::Located::DirectoryDamaged:
      throw error("Could not read archive " + state.path + " : its central directory is damaged (looking for " +
                  name + ")");
  }
  if (!entry->openCurrent()) {
    const std::string& reason = entry->unreadableReason();
    throw error("Could not open file " + name + " in archive " + state.path + (reason.empty() ? "" : " : " + reason));
  }
  state.slots[free] = std::move(entry);
  slot_ = free;
}

// Can be called repeatedly: the pointer and the slot index are reset, so a second call finds
// nothing to release.
void InputFile::close() {
  if (disk_) std::fclose(disk_);
  disk_ = nullptr;
  if (slot_ >= 0) archive().slots[slot_].reset();
  slot_ = -1;
  bufferPos_ = bufferEnd_ = 0;
}

// Overwrites the whole buffer, so it may be called only when every buffered byte has been taken.
// False means that the source gave no more bytes, or that nothing is open.
bool InputFile::refill() {
  bufferPos_ = 0;
  bufferEnd_ = 0;
  if (disk_) {
    bufferEnd_ = std::fread(buffer_.data(), 1, buffer_.size(), disk_);
  } else if (slot_ >= 0) {
    ZipEntry& entry = *archive().slots[slot_];
    bufferEnd_ = entry.read(buffer_.data(), buffer_.size());
    if (entry.damaged())
      throw error("InputFile: damaged archive entry : " + name_ + " (in archive " + archive().path + ", " +
                  entry.damage() + ")");
  }
  return bufferEnd_ > 0;
}

// Loops over refills until the request is met or the source ends. A result smaller than `bytes` is
// how skipForward and readRest recognise the end.
size_t InputFile::readBytes(void* buffer, size_t bytes) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    if (bufferPos_ == bufferEnd_ && !refill()) break;
    size_t chunk = std::min(bytes - done, bufferEnd_ - bufferPos_);
    std::memcpy(out + done, buffer_.data() + bufferPos_, chunk);
    bufferPos_ += chunk;
    done += chunk;
  }
  position_ += done;
  return done;
}

bool InputFile::read(void* buffer, size_t size, size_t count) {
  if (!isOpen() || size == 0 || count == 0) return false;
  // Keeps size * count from wrapping round to a small number of bytes.
  if (count > SIZE_MAX / size) return false;
  // A partial read can still be true: with size 4, count 10 and 6 bytes left, all 6 are copied and
  // consumed, and one whole item is enough.
  return readBytes(buffer, size * count) >= size;
}

void InputFile::skipForward(uint64_t bytes) {
  uint8_t scratch[4096];
  while (bytes > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(bytes, sizeof scratch));
    // A short read means the end was reached, so a skip past the end stops there.
    if (readBytes(scratch, chunk) < chunk) return;
    bytes -= chunk;
  }
}

// Needs an archive slot; seek calls it only after the disk case has returned. The buffer is
// emptied because its bytes belong to the old place.
void InputFile::rewindEntry() {
  archive().slots[slot_]->rewind();
  bufferPos_ = bufferEnd_ = 0;
  position_ = 0;
}

void InputFile::seek(long offset, int origin) {
  if (!isOpen()) return;
  if (disk_) {
    if (origin < 0 || origin > 2) return;
    long target;
    // If 100 bytes were taken from a full 16384-byte buffer, stdio stands at 16384, so seek(20, 1)
    // has to go to 100 + 20 = 120 from the start. A failed fseek returns with buffer and position_
    // unchanged.
    if (origin == 1) {
      // The stdio position is ahead of the caller by what is still buffered.
      if (std::fseek(disk_, static_cast<long>(position_) + offset, SEEK_SET) != 0) return;
    } else {
      if (std::fseek(disk_, offset, origin == 0 ? SEEK_SET : SEEK_END) != 0) return;
    }
    target = std::ftell(disk_);
    position_ = target < 0 ? 0 : static_cast<uint64_t>(target);
    bufferPos_ = bufferEnd_ = 0;
    return;
  }
  // An archive entry inflates forward only: skip ahead, or start again and skip.
  int64_t target;
  if (origin == 0) target = offset;
  else if (origin == 1) target = static_cast<int64_t>(position_) + offset;
  else if (origin == 2) target = static_cast<int64_t>(size()) + offset;
  else return;
  if (target < 0) target = 0;
  uint64_t goal = static_cast<uint64_t>(target);
  if (goal == position_) return;
  // From position 500, a goal of 800 skips 300 bytes; a goal of 200 rewinds first, which sets
  // position_ to 0, and then skips 200.
  if (goal < position_) rewindEntry();
  skipForward(goal - position_);
}

uint64_t InputFile::size() {
  if (disk_) {
    // The stdio position is put back after measuring, since the next refill must continue right
    // after the bytes already buffered.
    long here = std::ftell(disk_);
    std::fseek(disk_, 0, SEEK_END);
    long end = std::ftell(disk_);
    std::fseek(disk_, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
  }
  if (slot_ >= 0) return archive().slots[slot_]->uncompressedSize();
  return 0;
}

std::vector<uint8_t> InputFile::readRest() {
  std::string tooLarge = "InputFile: file too large to read whole (at most ";
  tooLarge.append(std::to_string(kMaxWholeFileBytes)).append(" bytes) : ").append(name_);
  if (size() > kMaxWholeFileBytes) throw error(tooLarge);
  std::vector<uint8_t> bytes;
  // A file on disk has the size the system gives, so its bytes take one
  // allocation; an archive entry's size is only what its header says.
  if (disk_) bytes.reserve(static_cast<size_t>(size() - std::min(size(), position_)));
  uint8_t chunk[65536];
  for (;;) {
    size_t got = readBytes(chunk, sizeof chunk);
    // The size checked above may not be the truth (a file that grows, an
    // entry that inflates to more than its header says).
    if (bytes.size() + got > kMaxWholeFileBytes) throw error(tooLarge);
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A file of exactly 65536 bytes fills one chunk, so a second pass gets 0 bytes and ends the
    // loop.
    if (got < sizeof chunk) break;
  }
  return bytes;
}
