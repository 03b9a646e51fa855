/*
 * Vets the name, opens the replacement file and hands the final step to it, turning a failed open
 * into an error.
 */
#include "tools/ToolOutput.h"

#include <locale>

#include "core/DemoPath.h"
#include "core/Error.h"
#include "core/LogStream.h"

void requireToolOutputName(const std::string& name, const char* who) {
  requireInsideDemoFolder(name, who);
  logstream::instance();  // the log is one of the files no output replaces
}

namespace {
// Passes the name through so the check can sit in the initializer list and run before file_ is
// constructed.
const std::string& checkedName(const std::string& name, const char* who) {
  requireToolOutputName(name, who);
  return name;
}
}  // namespace

ToolOutput::ToolOutput(const std::string& name, const char* who)
    : name_(name), who_(who), file_(checkedName(name, who), who) {
  if (!file_.stream() || !*file_.stream()) throw error(std::string(who) + ": could not create file : " + name);
  file_.stream()->imbue(std::locale::classic());
}

void ToolOutput::commit() {
  file_.commitOrThrow(who_, name_);
}
