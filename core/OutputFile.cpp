#include "core/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <streambuf>
#include <vector>

#include "core/Error.h"
#include "core/InputFile.h"
#include "platform/StopSignals.h"
#include "platform/UnnamedFileLink.h"

namespace {
// A write buffer in front of a file descriptor that it owns. The first failed
// write's errno is kept, so the caller can say why the file is incomplete.
class DescriptorBuffer final : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(data_, data_ + sizeof data_); }
  ~DescriptorBuffer() override { finish(); }
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  int fd() const { return fd_; }
  int failure() const { return failure_; }
  // Writes what is buffered and closes the file; false when a write or the close failed.
  bool finish() {
    if (fd_ >= 0) {
      drain();
      if (::close(fd_) != 0 && failure_ == 0) failure_ = errno;
      fd_ = -1;
    }
    return failure_ == 0;
  }

 protected:
  int overflow(int c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    for (const char* at = pbase(); at < pptr() && failure_ == 0;) {
      const ssize_t written = ::write(fd_, at, static_cast<size_t>(pptr() - at));
      if (written > 0) {
        at += written;
      } else if (written == 0 || errno != EINTR) {
        failure_ = written == 0 ? EIO : errno;
      }
    }
    setp(data_, data_ + sizeof data_);  // after a failure the rest is dropped
    return failure_ == 0;
  }

  int fd_;
  int failure_ = 0;
  char data_[8192];
};
}  // namespace

class DescriptorStream final : public std::ostream {
 public:
  explicit DescriptorStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }
  int fd() const { return buffer_.fd(); }
  int failure() const { return buffer_.failure(); }
  bool finish() { return buffer_.finish(); }

 private:
  DescriptorBuffer buffer_;
};

namespace {
[[noreturn]] void refuse(const char* who, const std::string& what, const std::string& name) {
  throw error(std::string(who) + ": " + what + " : " + name);
}

// `name` unlinked and made anew, empty, with `permissions`: its other hard
// links keep the old content. -1 when either step fails, or when something
// took the name in between.
int freshFileAt(const std::string& name, int flags, mode_t permissions) {
  if (unlink(name.c_str()) != 0 && errno != ENOENT) return -1;
  const int fd = open(name.c_str(), flags | O_EXCL, 0600);
  if (fd >= 0) fchmod(fd, permissions);
  return fd;
}
}  // namespace

std::unique_ptr<std::ostream> openOutputFile(const std::string& name, OutputMode mode, const char* who) {
  // No O_TRUNC here: the file is emptied only once it is known to be a plain
  // file. O_NONBLOCK keeps a pipe without a reader from blocking the open.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (mode == OutputMode::kAppend) flags |= O_APPEND;
  int fd = open(name.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == ELOOP) refuse(who, "will not write through a symbolic link", name);
    struct stat status {};
    // A folder cannot be opened at all; a pipe, a device or a socket could.
    if (errno == ENXIO ||
        (lstat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)))
      refuse(who, "not a regular file, will not write", name);
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    refuse(who, "not a regular file, will not write", name);
  }
  if (status.st_nlink > 1) {
    close(fd);
    fd = freshFileAt(name, flags, status.st_mode & 0777);
    if (fd < 0) return nullptr;
  } else if ((status.st_mode & 07000) != 0) {
    fchmod(fd, status.st_mode & 0777);
  }
  if ((mode == OutputMode::kTruncate && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<DescriptorStream>(fd);
}

namespace {
struct OwnFile {
  std::string what;
  std::string name;
};

std::vector<OwnFile>& ownFiles() {
  static std::vector<OwnFile> files;
  return files;
}

// The name of `file` among the player's own files, or nullptr.
const std::string* ownFileWhat(const FileIdentity& file) {
  for (const OwnFile& own : ownFiles())
    if (!own.name.empty() && FileIdentity::at(AT_FDCWD, own.name.c_str(), AT_SYMLINK_NOFOLLOW) == file)
      return &own.what;
  return nullptr;
}
}  // namespace

void rememberOwnFile(const char* what, const std::string& name) {
  for (OwnFile& own : ownFiles()) {
    if (own.what == what) {
      own.name = name;
      return;
    }
  }
  ownFiles().push_back({what, name});
}

namespace {
// The temporaries that have a name right now, for the signal handler: it may
// only read what is already there, so each slot's name is written before its
// folder is published, and the folder is withdrawn before the name changes.
constexpr int kNameSlots = 8;
constexpr int kTemporaryNameBytes = 10;  // ".xxxxxxxx~": fits whatever the output's length
struct NameSlot {
  std::atomic<int> folder{-1};
  bool taken = false;
  char name[kTemporaryNameBytes + 1] = {};
};
NameSlot nameSlots[kNameSlots];

// Removes the named temporaries, then ends the process as the signal would
// have (once this handler returns and the signal is unblocked).
void removeTemporariesAndEnd(int signal) {
  for (NameSlot& slot : nameSlots) {
    const int folder = slot.folder.load();
    if (folder >= 0) unlinkat(folder, slot.name, 0);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// Only the signals that would end the process get the handler: one that is
// ignored, or that the process handles itself (the player notes a stop signal
// and ends the run between two frames), lets the write go on, and the
// temporary is then committed or removed as on any other path.
// Decided once per process, at the first temporary (files are written from
// the main thread only).
bool signalsLookedAt = false;

void cleanTemporariesOnSignals() {
  if (signalsLookedAt) return;
  signalsLookedAt = true;
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_DFL)
      sigaction(signal, &action, nullptr);
  }
}

// A slot holding `name`, just made in `folder`, or -1 when all are taken (the
// name is then removed on every path but a signal's). A name is claimed only
// once it is ours, so a signal never removes another's file.
int claimNameSlot(int folder, const std::string& name) {
  cleanTemporariesOnSignals();
  for (int i = 0; i < kNameSlots; ++i) {
    NameSlot& slot = nameSlots[i];
    if (slot.taken) continue;
    slot.taken = true;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.folder.store(folder);
    return i;
  }
  return -1;
}

void releaseNameSlot(int& slot) {
  if (slot < 0) return;
  nameSlots[slot].folder.store(-1);
  nameSlots[slot].taken = false;
  slot = -1;
}

std::string randomTemporaryName() {
  static std::random_device seed;
  char name[kTemporaryNameBytes + 1];
  std::snprintf(name, sizeof name, ".%08x~", static_cast<unsigned>(seed()));
  return name;
}

bool namedTemporaries = false;

// The folder part of `name` opened from the demo folder (from the root for an
// absolute name), one component at a time and never through a link: -1 with
// errno set when a folder is missing, a link is refused with the
// outside-the-folder text.
int openFolderOf(const std::string& name, const char* who, std::string& base) {
  int folder = open(name.starts_with('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t start = 0;
  for (size_t slash; folder >= 0 && (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
    const std::string part = name.substr(start, slash - start);
    if (part.empty() || part == ".") continue;
    const int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int failure = errno;
    struct stat status {};
    const bool link = next < 0 && fstatat(folder, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(status.st_mode);
    close(folder);
    if (link) refuse(who, "file name outside the demo folder", name);
    errno = failure;
    folder = next;
  }
  base = name.substr(start);
  return folder;
}
}  // namespace

void ReplacingOutputFile::useNamedTemporariesForTests(bool named) { namedTemporaries = named; }

void ReplacingOutputFile::lookAtSignalsAgainForTests() { signalsLookedAt = false; }

ReplacingOutputFile::ReplacingOutputFile(const std::string& name, const char* who) {
  folder_ = openFolderOf(name, who, base_);
  if (folder_ < 0) return;
  struct statx status {};
  const bool replaces =
      !base_.empty() && FileIdentity::describe(folder_, base_.c_str(), AT_SYMLINK_NOFOLLOW, status);
  try {
    if (replaces) {
      if (S_ISLNK(status.stx_mode)) refuse(who, "will not write through a symbolic link", name);
      if (!S_ISREG(status.stx_mode)) refuse(who, "not a regular file, will not write", name);
      const FileIdentity file = FileIdentity::of(status);
      if (const std::string* what = ownFileWhat(file)) refuse(who, "will not overwrite " + *what, name);
      if (status.stx_nlink > 1) refuse(who, "file has other hard links, will not write", name);
      if (InputFile::isArchiveInUse(file)) refuse(who, "will not overwrite the archive in use", name);
      if (InputFile::wasRead(file)) refuse(who, "will not overwrite a file this run has read", name);
    }
  } catch (...) {
    close(folder_);
    folder_ = -1;
    throw;
  }
  if (base_.empty()) return;
  // An unnamed file leaves nothing behind whatever ends the process; only a
  // file system without them gets a named one.
  int fd = namedTemporaries ? -1 : openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    const std::string candidate = randomTemporaryName();
    fd = openat(folder_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporary_ = candidate;
      slot_ = claimNameSlot(folder_, candidate);
    } else if (errno != EEXIST) {
      return;
    }
  }
  if (fd < 0) return;
  // The old file's permissions, never its set-id or sticky bits; a new file
  // keeps the 0666 less the umask it was made with.
  if (replaces) fchmod(fd, status.stx_mode & 0777);
  out_ = std::make_unique<DescriptorStream>(fd);
}

ReplacingOutputFile::~ReplacingOutputFile() {
  discard();
  if (folder_ >= 0) close(folder_);
}

std::ostream* ReplacingOutputFile::stream() { return out_.get(); }

void ReplacingOutputFile::discard() {
  out_.reset();
  if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
  releaseNameSlot(slot_);
  temporary_.clear();
}

bool ReplacingOutputFile::nameTemporary() {
  // A short random name, only for the moment between the link and the rename.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string candidate = randomTemporaryName();
    failure_ = linkUnnamedFile(out_->fd(), folder_, candidate.c_str());
    if (failure_ == 0) {
      temporary_ = candidate;
      slot_ = claimNameSlot(folder_, candidate);
      return true;
    }
    if (failure_ != EEXIST) return false;
  }
  return false;
}

void ReplacingOutputFile::commitOrThrow(const char* who, const std::string& name) {
  if (commit()) return;
  std::string message = std::string(who) + ": could not write file : " + name;
  if (failure_ != 0) message += std::string(" (") + std::strerror(failure_) + ")";
  throw error(message);
}

bool ReplacingOutputFile::commit() {
  if (!out_) return false;
  out_->flush();
  bool done = static_cast<bool>(*out_) && out_->failure() == 0;
  done = done && (!temporary_.empty() || nameTemporary());  // sets failure_ itself
  // Closing may report a write the system could not finish.
  if (!out_->finish() || !done) {
    if (failure_ == 0) failure_ = out_->failure();
    discard();
    return false;
  }
  if (renameat(folder_, temporary_.c_str(), folder_, base_.c_str()) != 0) {
    failure_ = errno;
    discard();
    return false;
  }
  releaseNameSlot(slot_);
  temporary_.clear();
  out_.reset();
  return true;
}
