#include "core/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ext/stdio_filebuf.h>

#include "core/Error.h"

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
