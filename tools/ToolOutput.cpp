#include "tools/ToolOutput.h"

#include <filesystem>
#include <locale>

#include "core/DemoPath.h"
#include "core/Error.h"
#include "core/LogStream.h"

void requireToolOutputName(const std::string& name, const char* who) {
  requireInsideDemoFolder(name, who);
  std::error_code failed;
  const std::string& log = logstream::instance().fileName();
  if (name == log || std::filesystem::equivalent(name, log, failed))
    throw error(std::string(who) + ": will not overwrite the log : " + name);
}

namespace {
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
  if (!file_.commit()) throw error(std::string(who_) + ": could not write file : " + name_);
}
