#include "tools/ToolOutput.h"

#include "core/Error.h"

void finishToolOutput(std::ostream& out, const std::string& name, const char* who) {
  out.flush();
  if (!out) throw error(std::string(who) + ": could not write file : " + name);
}
