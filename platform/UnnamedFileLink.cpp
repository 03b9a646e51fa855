/*
 * Links the descriptor through its /proc/self/fd entry, which AT_SYMLINK_FOLLOW resolves to the
 * open file itself, or directly by descriptor when that gives ENOENT.
 */
#include "platform/UnnamedFileLink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int linkUnnamedFile(int fd, int folder, const char* name) {
  char fdPath[40];
  std::snprintf(fdPath, sizeof fdPath, "/proc/self/fd/%d", fd);
  int linked = linkat(AT_FDCWD, fdPath, folder, name, AT_SYMLINK_FOLLOW);
  if (linked != 0 && errno == ENOENT)  // no /proc: this way needs CAP_DAC_READ_SEARCH
    linked = linkat(fd, "", folder, name, AT_EMPTY_PATH);
  return linked == 0 ? 0 : errno;
}
