#include "core/DemoPath.h"

#include "core/Error.h"

bool isInsideDemoFolder(const std::string& name) {
  if (name.empty()) return true;  // opening it fails with the reader's own message
  if (name[0] == '/' || name[0] == '\\') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

void requireInsideDemoFolder(const std::string& name, const char* who) {
  if (!isInsideDemoFolder(name)) throw error(std::string(who) + ": file name outside the demo folder : " + name);
}
