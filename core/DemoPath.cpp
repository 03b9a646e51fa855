/*
 * Decides whether a file name may be opened, and finds its extension in a table.
 * requireInsideDemoFolder first judges the text of the name alone, then, for a name on disk, what
 * the file system says it leads to. Both tests are needed: a symbolic link can leave the folder
 * without any ".." in its name.
 */
#include "core/DemoPath.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "core/Error.h"

namespace {
[[noreturn]] void refuse(const char* who, const char* what, const std::string& name) {
  throw error(std::string(who) + ": " + what + " : " + name);
}

std::string realPathOf(const char* path) {
  // Given a null buffer, realpath allocates its result with malloc, so it is released with free.
  // Failure gives an empty string, which the caller counts as outside.
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path, nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

void requireRegularFileInside(const std::string& name, const char* who) {
  struct stat status {};
  // stat follows symbolic links, so the type tests below judge the target of a link.
  if (stat(name.c_str(), &status) != 0) return;
  if (S_ISDIR(status.st_mode)) refuse(who, "file name names a folder", name);
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) refuse(who, "file name names a device", name);
  if (!S_ISREG(status.st_mode)) refuse(who, "file name names a pipe or a socket", name);
  const std::string folder = realPathOf(".");
  const std::string real = realPathOf(name.c_str());
  const bool inside = !folder.empty() && !real.empty() &&
                      (folder == "/" || (real.compare(0, folder.size(), folder) == 0 && real.size() > folder.size() &&
                                         real[folder.size()] == '/'));
  if (!inside) refuse(who, "file name outside the demo folder", name);
}
}  // namespace

bool isInsideDemoFolder(const std::string& name) {
  if (name.empty()) return true;  // opening it fails with the reader's own message
  if (name[0] == '/' || name[0] == '\\') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    // Only a whole component counts: "gfx/../a" is refused, "a..b" and "..." pass.
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

void requireInsideDemoFolder(const std::string& name, const char* who, bool onDisk) {
  if (!isInsideDemoFolder(name)) refuse(who, "file name outside the demo folder", name);
  if (onDisk && !name.empty()) requireRegularFileInside(name, who);
}

int extensionIndex(const std::string& fileName, std::span<const std::string_view> table) {
  const size_t dot = fileName.find('.');
  if (dot == std::string::npos) return -1;
  const std::string_view extension = std::string_view(fileName).substr(dot + 1);
  for (size_t i = 0; i < table.size(); ++i)
    if (extension == table[i]) return static_cast<int>(i);
  return -1;
}
