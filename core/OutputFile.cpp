#include "core/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <random>

#include "core/Error.h"
#include "core/InputFile.h"

namespace {
// An output stream that owns the file descriptor it writes to.
class DescriptorStream final : public std::ostream {
 public:
  DescriptorStream(int fd, std::ios::openmode mode) : std::ostream(nullptr), buffer_(fd, mode) { rdbuf(&buffer_); }

 private:
  __gnu_cxx::stdio_filebuf<char> buffer_;
};
}  // namespace

std::unique_ptr<std::ostream> openOutputFile(const std::string& name, OutputMode mode, const char* who) {
  // No O_TRUNC here: the file is emptied only once it is known to be a plain
  // file. O_NONBLOCK keeps a pipe without a reader from blocking the open.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (mode == OutputMode::kAppend) flags |= O_APPEND;
  const int fd = open(name.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == ELOOP) throw error(std::string(who) + ": will not write through a symbolic link : " + name);
    struct stat status {};
    // A folder cannot be opened at all; a pipe, a device or a socket could.
    if (errno == ENXIO ||
        (lstat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)))
      throw error(std::string(who) + ": not a regular file, will not write : " + name);
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    throw error(std::string(who) + ": not a regular file, will not write : " + name);
  }
  if ((mode == OutputMode::kTruncate && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<DescriptorStream>(
      fd, std::ios::out | std::ios::binary | (mode == OutputMode::kAppend ? std::ios::app : std::ios::openmode{}));
}

namespace {
[[noreturn]] void refuse(const char* who, const char* what, const std::string& name) {
  throw error(std::string(who) + ": " + what + " : " + name);
}

// The folder part of `name` opened from the demo folder, one component at a
// time and never through a link: -1 with errno set when a folder is missing,
// a link is refused with the outside-the-folder text.
int openFolderOf(const std::string& name, const char* who, std::string& base) {
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

ReplacingOutputFile::ReplacingOutputFile(const std::string& name, const char* who) {
  folder_ = openFolderOf(name, who, base_);
  if (folder_ < 0) return;
  struct stat status {};
  const bool replaces = !base_.empty() && fstatat(folder_, base_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  try {
    if (replaces) {
      if (S_ISLNK(status.st_mode)) refuse(who, "will not write through a symbolic link", name);
      if (!S_ISREG(status.st_mode)) refuse(who, "not a regular file, will not write", name);
      if (status.st_nlink > 1) refuse(who, "file has other hard links, will not write", name);
      const FileIdentity file = FileIdentity::of(status);
      if (InputFile::isArchiveInUse(file)) refuse(who, "will not overwrite the archive in use", name);
      if (InputFile::wasRead(file)) refuse(who, "will not overwrite a file this run has read", name);
    }
  } catch (...) {
    close(folder_);
    folder_ = -1;
    throw;
  }
  if (base_.empty()) return;
  // The existing file's permissions are kept; a new one gets the usual 0666 less the umask.
  std::random_device seed;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(seed()));
    const std::string candidate = "." + base_ + suffix;
    const int fd = openat(folder_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    if (replaces) fchmod(fd, status.st_mode & 07777);
    temporary_ = candidate;
    out_ = std::make_unique<DescriptorStream>(fd, std::ios::out | std::ios::binary);
    return;
  }
}

ReplacingOutputFile::~ReplacingOutputFile() {
  discard();
  if (folder_ >= 0) close(folder_);
}

void ReplacingOutputFile::discard() {
  out_.reset();
  if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
}

bool ReplacingOutputFile::commit() {
  if (!out_) return false;
  out_->flush();
  const bool written = static_cast<bool>(*out_);
  out_.reset();  // closes the file
  if (!written || renameat(folder_, temporary_.c_str(), folder_, base_.c_str()) != 0) {
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}
